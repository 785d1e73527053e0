// The page's canvas screen on its own, in headless Chromium: blinking cells
// in both phases, the timer that runs only while something blinks, and the
// redraw limited to what changed. Cells are handed to it as a program would
// present them, on a canvas of the test's own beside the page's.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { checkCanvas, fontAtlas, kSite, kVgaPalette, launchBrowser } from '../harness/browser/browser_session.mjs';
import { startStaticServer } from '../harness/browser/static_server.mjs';

describe('the canvas screen', () => {
  let browser;
  let server;
  let page;

  before(async () => {
    browser = await launchBrowser();
    server = await startStaticServer(kSite);
    page = await browser.newPage();
    await page.goto(server.url);
    await page.evaluate((atlas) => {
      const canvas = document.createElement('canvas');
      canvas.id = 'test-canvas';
      canvas.width = 640;
      canvas.height = 400;
      document.body.appendChild(canvas);
      window.testScreen = new KelvoScreenCanvas(canvas, Uint8Array.from(atlas));
      window.puts = [];
      const context = canvas.getContext('2d');
      const put = context.putImageData.bind(context);
      context.putImageData = (image, x, y, left, top, width, height) => {
        window.puts.push([left, top, width, height]);
        put(image, x, y, left, top, width, height);
      };
      // Cells from a list of [row, column, character, attribute]; the rest blank in 7.
      window.cellsWith = (placed) => {
        const cells = new Uint8Array(4000);
        for (let i = 0; i < 2000; ++i) {
          cells[i * 2] = 32;
          cells[i * 2 + 1] = 7;
        }
        for (const [row, column, character, attribute] of placed) {
          cells[((row - 1) * 80 + column - 1) * 2] = character;
          cells[((row - 1) * 80 + column - 1) * 2 + 1] = attribute;
        }
        return cells;
      };
    }, Array.from(fontAtlas()));
  });
  after(async () => {
    await server.close();
    await browser.close();
  });

  // Checks the test canvas in the phase it shows now; returns that phase.
  function checkNow() {
    return page.evaluate((atlas, palette, check) => {
      const screen = window.testScreen;
      const given = { canvasId: 'test-canvas', model: screen.cells, drawn: screen.drawnState() };
      // eslint-disable-next-line no-new-func
      const result = new Function(`return (${check})`)()(atlas, palette, given);
      return { difference: result.difference, blinkOn: given.drawn.blinkOn };
    }, Array.from(fontAtlas()), kVgaPalette, checkCanvas.toString());
  }

  test('a blinking cell shows its glyph in one phase and only its background in the other', async () => {
    await page.evaluate(() => {
      window.testScreen.present(window.cellsWith([[3, 5, 65, 0x8f], [3, 6, 66, 0x1e], [3, 7, 219, 0x9c]]));
    });
    const phases = new Set();
    for (let i = 0; i < 100 && phases.size < 2; ++i) {
      const check = await checkNow();
      assert.equal(check.difference, null, `phase ${check.blinkOn ? 'on' : 'off'}`);
      phases.add(check.blinkOn);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.equal(phases.size, 2, 'both phases were seen within two seconds');
    const lit = await page.evaluate(() => {
      // The full block's middle pixel: light red on blue when on, blue when off.
      const pixel = document.getElementById('test-canvas').getContext('2d').getImageData(6 * 8 + 4, 2 * 16 + 8, 1, 1);
      return { colour: Array.from(pixel.data.slice(0, 3)), blinkOn: window.testScreen.drawnState().blinkOn };
    });
    assert.deepEqual(lit.colour, lit.blinkOn ? [255, 85, 85] : [0, 0, 170]);
  });

  test('the timer runs only while a blinking cell is on the screen', async () => {
    const cases = [
      { name: 'plain cells', placed: [[1, 1, 65, 0x07]], timer: false },
      { name: 'a blinking cell', placed: [[1, 1, 65, 0x87]], timer: true },
      { name: 'blink gone again', placed: [[1, 1, 65, 0x07]], timer: false },
    ];
    for (const c of cases) {
      const running = await page.evaluate((placed) => {
        window.testScreen.present(window.cellsWith(placed));
        return window.testScreen.timer !== 0;
      }, c.placed);
      assert.equal(running, c.timer, c.name);
    }
    const ticks = await page.evaluate(async () => {
      window.puts.length = 0;
      await new Promise((resolve) => setTimeout(resolve, 600));
      return window.puts.length;
    });
    assert.equal(ticks, 0, 'nothing is drawn while nothing changes');
  });

  test('only the changed cells are put back on the canvas', async () => {
    const cases = [
      { name: 'the same cells again', placed: [[1, 1, 65, 7]], puts: [] },
      { name: 'one cell changed', placed: [[1, 1, 65, 7], [10, 20, 66, 7]], puts: [[19 * 8, 9 * 16, 8, 16]] },
      { name: 'two cells on one row', placed: [[1, 1, 65, 7], [10, 20, 66, 7], [10, 23, 67, 7], [10, 21, 67, 7]],
        puts: [[20 * 8, 9 * 16, 3 * 8, 16]] },
    ];
    for (const c of cases) {
      const puts = await page.evaluate((placed) => {
        window.puts.length = 0;
        window.testScreen.present(window.cellsWith(placed));
        return window.puts.slice();
      }, c.placed);
      assert.deepEqual(puts, c.puts, c.name);
    }
    const check = await checkNow();
    assert.equal(check.difference, null);
  });
});
