// Mice, fingers and wheels on the web page's screen, read back at the
// program's own end: the tests' input_echo program (tests/web/input_echo.cpp)
// takes every pointer event and key and shows each one as a line, so what
// these tests see is what the console gave the program.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PageSession, kDesktop, kPhonePortrait, siteInBrowser } from '../harness/browser/browser_session.mjs';
import { echoedLines } from '../harness/browser/screen_text.mjs';

// The lines the echo has shown, in order.
describe('pointer input in the browser', () => {
  const site = siteInBrowser({ testPrograms: true });

  async function echo(device, query = '') {
    const session = await PageSession.open(site.browser, `${site.server.url}input_echo.html${query}`, device);
    await session.settle();
    return session;
  }

  // Waits until the echo shows `lines`, and a little longer to see nothing more comes.
  async function assertEchoed(session, lines, what) {
    await session.waitFor((s) => s.waiting && s.queued === 0 && echoedLines(s).length >= lines.length, what, 3000)
      .catch(() => null);
    await new Promise((resolve) => setTimeout(resolve, 150));
    assert.deepEqual(echoedLines(await session.settle()), lines, what);
  }

  // The kinds of the events echoed, once the program has taken them all.
  async function echoedKinds(session) {
    await new Promise((resolve) => setTimeout(resolve, 150));
    return echoedLines(await session.settle()).map((line) => line.split(' ')[0]);
  }

  test('a click on a cell is a press and a release on that cell; a tremble within it is still a click', async () => {
    const cases = [
      { cell: [1, 1], tremble: 0 },
      { cell: [16, 34], tremble: 0 },
      { cell: [25, 80], tremble: 0 },
      { cell: [10, 40], tremble: 2 },
    ];
    for (const c of cases) {
      const session = await echo(kDesktop);
      const centre = await session.cellCentre(...c.cell);
      await session.page.mouse.move(centre.x, centre.y);
      await session.page.mouse.down();
      if (c.tremble > 0) await session.page.mouse.move(centre.x + c.tremble, centre.y + 1);
      await session.page.mouse.up();
      const at = c.cell.join(',');
      await assertEchoed(session, [`press ${at}`, `release ${at}`], `a click on ${at}`);
      await session.close();
    }
  });

  test('a drag selects the screen\'s text and gives the program nothing', async () => {
    const session = await echo(kDesktop);
    await session.page.keyboard.press('a');  // something on the screen to select
    await assertEchoed(session, ['key 97'], 'the key');
    const from = await session.cellCentre(1, 1);
    const to = await session.cellCentre(1, 6);
    await session.page.mouse.move(from.x - 3, from.y);
    await session.page.mouse.down();
    await session.page.mouse.move(to.x, to.y, { steps: 5 });
    await session.page.mouse.up();
    await assertEchoed(session, ['key 97'], 'nothing after the drag');
    assert.equal(await session.page.evaluate(() => document.getSelection().toString()), 'key 9');
    await session.close();
  });

  test('the wheel gives a step per notch or per 100 pixels of a trackpad, on each axis, over the cell it is on', async () => {
    const session = await echo(kDesktop);
    const centre = await session.cellCentre(5, 12);
    await session.page.mouse.move(centre.x, centre.y);
    // Pixels as a trackpad or Chromium's wheel sends them; lines as another browser's notch does.
    const turns = [
      { deltaY: 100, lines: ['wheel-down 5,12'] },
      { deltaY: 250, lines: ['wheel-down 5,12', 'wheel-down 5,12'] },
      { deltaY: 50, lines: ['wheel-down 5,12'] },  // the 50 left over and these 50
      { deltaY: 40, lines: [] },
      { deltaY: -100, lines: ['wheel-up 5,12'] },  // the other way starts afresh
      { deltaX: 100, lines: ['wheel-right 5,12'] },
      { deltaX: -100, lines: ['wheel-left 5,12'] },
      { deltaY: 3, lineMode: true, lines: ['wheel-down 5,12'] },
      { deltaY: -1, lineMode: true, lines: ['wheel-up 5,12'] },
    ];
    const seen = [];
    for (const turn of turns) {
      if (turn.lineMode) {
        await session.page.evaluate((x, y, deltaY) => {
          document.getElementById('screen-text').dispatchEvent(new WheelEvent('wheel', {
            bubbles: true, cancelable: true, clientX: x, clientY: y, deltaY, deltaMode: WheelEvent.DOM_DELTA_LINE,
          }));
        }, centre.x, centre.y, turn.deltaY);
      } else {
        await session.page.mouse.wheel({ deltaX: turn.deltaX || 0, deltaY: turn.deltaY || 0 });
      }
      seen.push(...turn.lines);
      await assertEchoed(session, seen, `after ${JSON.stringify(turn)}`);
    }
    await session.close();
  });

  test('the page does not scroll while the wheel is over the screen, and does beside it', async () => {
    const session = await echo({ width: 700, height: 380, deviceScaleFactor: 1, mobile: false, touch: false });
    const scrolled = () => session.page.evaluate(() => window.scrollY);
    const centre = await session.cellCentre(12, 40);
    await session.page.mouse.move(centre.x, centre.y);
    await session.page.mouse.wheel({ deltaY: 300 });
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await scrolled(), 0);
    await session.page.mouse.move(centre.x, 375);  // the status line, under the screen
    await session.page.mouse.wheel({ deltaY: 300 });
    await session.page.waitForFunction(() => window.scrollY > 0, { timeout: 3000 });
    await assertEchoed(session, ['wheel-down 12,40', 'wheel-down 12,40', 'wheel-down 12,40'], 'only the wheel over the screen');
    await session.close();
  });

  test('a program that takes no pointer input is given none', async () => {
    for (const device of [kDesktop, kPhonePortrait]) {
      const session = await echo(device, '?pointer=off');
      const centre = await session.cellCentre(3, 3);
      if (device.touch) {
        await session.tap(centre);
        await session.swipe(centre, { x: centre.x, y: centre.y - 100 });
      } else {
        await session.page.mouse.click(centre.x, centre.y);
        await session.page.mouse.wheel({ deltaY: 300 });
      }
      await session.page.keyboard.press('a');
      await assertEchoed(session, ['key 97'], 'the key alone');
      assert.equal((await session.snapshot()).pointerInput, false);
      await session.close();
    }
  });

  test('a tap is a press and a release on the cell under the finger, also when the finger trembles', async () => {
    const cases = [
      { cell: [1, 1], tremble: 0 },
      { cell: [17, 30], tremble: 0 },
      { cell: [25, 80], tremble: 0 },
      { cell: [9, 60], tremble: 6 },
    ];
    for (const c of cases) {
      const session = await echo(kPhonePortrait, '?cursor=off');
      const centre = await session.cellCentre(...c.cell);
      if (c.tremble > 0) await session.swipe(centre, { x: centre.x + c.tremble, y: centre.y - 1 }, 3);
      else await session.tap(centre);
      const at = c.cell.join(',');
      await assertEchoed(session, [`press ${at}`, `release ${at}`], `a tap on ${at}`);
      assert.equal((await session.snapshot()).softKeyboard.focused, false, 'no keyboard without a cursor');
      await session.close();
    }
  });

  test('a swipe follows the finger: a wheel step per three rows up and down, one per column sideways', async () => {
    const row = (s) => s.page.evaluate(() => document.getElementById('screen').getBoundingClientRect().height / 25);
    const column = (s) => s.page.evaluate(() => document.getElementById('screen').getBoundingClientRect().width / 80);
    const cases = [
      { name: 'up by three and a half rows', by: (r) => ({ y: -3.5 * r }), lines: ['wheel-down'] },
      { name: 'up by seven rows', by: (r) => ({ y: -7 * r }), lines: ['wheel-down', 'wheel-down'] },
      { name: 'down by six and a half rows', by: (r) => ({ y: 6.5 * r }), lines: ['wheel-up', 'wheel-up'] },
      { name: 'up by two rows, not yet a step', by: (r) => ({ y: -2 * r }), lines: [] },
      { name: 'left by two and a half columns', by: (r, c) => ({ x: -2.5 * c }), lines: ['wheel-right', 'wheel-right'] },
      { name: 'right by three and a half columns, drifting down', by: (r, c) => ({ x: 3.5 * c, y: 0.6 * r }),
        lines: ['wheel-left', 'wheel-left', 'wheel-left'] },
      { name: 'up by six rows, drifting sideways', by: (r, c) => ({ x: 3 * c, y: -6.2 * r }),
        lines: ['wheel-down', 'wheel-down'] },
    ];
    for (const c of cases) {
      const session = await echo(kPhonePortrait, '?cursor=off');
      const start = await session.cellCentre(12, 40);
      const by = c.by(await row(session), await column(session));
      const end = { x: start.x + (by.x || 0), y: start.y + (by.y || 0) };
      await session.swipe(start, end, 12);
      assert.deepEqual(await echoedKinds(session), c.lines, c.name);
      await session.close();
    }
  });

  test('a swipe back gives its steps back', async () => {
    const session = await echo(kPhonePortrait, '?cursor=off');
    const rowHeight = await session.page.evaluate(() => document.getElementById('screen').getBoundingClientRect().height / 25);
    const start = await session.cellCentre(20, 40);
    const client = await session.cdp();
    const touch = (type, y) => client.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: start.x, y }] });
    await touch('touchStart', start.y);
    for (let y = start.y; y >= start.y - 7 * rowHeight; y -= rowHeight / 2) await touch('touchMove', y);
    for (let y = start.y - 7 * rowHeight; y <= start.y - 4.5 * rowHeight; y += rowHeight / 2) await touch('touchMove', y);
    await touch('touchEnd');
    assert.deepEqual(await echoedKinds(session), ['wheel-down', 'wheel-down', 'wheel-up']);
    await session.close();
  });
});
