// The reader's web page in headless Chromium: its screens against the golden
// screens and the article files, the canvas against the model drawn pixel
// by pixel, the text layer against the model, and the key paths of the
// terminal's end-to-end tests.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  PageSession, fontAtlas, siteInBrowser, siteCopy,
} from '../harness/browser/browser_session.mjs';
import {
  articleLines, fixtureDifference, highlightedItem, modelAttribute, modelRowText, readScreenFixture, shownText, trimRow,
  viewerShows,
} from '../harness/browser/screen_text.mjs';
import { startStaticServer } from '../harness/browser/static_server.mjs';

const kSecondTitle = 'Defeating CallBack Verification - Dr. Pexal [QENT]';

function assertTextLayerShowsTheModel(snapshot) {
  for (let row = 1; row <= 25; ++row) {
    assert.equal(trimRow(snapshot.texts[row - 1]), modelRowText(snapshot.model, row), `text layer row ${row}`);
  }
}

describe('the reader in the browser', () => {
  const site = siteInBrowser();
  const atlas = fontAtlas();

  async function atTheMenu(url = site.server.url) {
    const session = await PageSession.open(site.browser, url);
    await session.press('Enter');
    await session.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, 'the menu');
    return session;
  }

  test('the connect screen is the golden screen, on the canvas and in the text layer', async () => {
    const session = await PageSession.open(site.browser, site.server.url);
    const snapshot = await session.settle();
    const fixture = readScreenFixture('connect_screen.txt');
    assert.equal(fixtureDifference(snapshot.model, fixture), null);
    assert.equal(await session.canvasDifference(atlas), null);
    for (let row = 1; row <= 25; ++row) {
      assert.equal(trimRow(snapshot.texts[row - 1]), trimRow(fixture.glyphRows[row - 1]), `text layer row ${row}`);
    }
    assert.deepEqual(session.errors, []);
    await session.close();
  });

  // The module comes as hex digits in the script; an engine without
  // Uint8Array.fromHex reads them with the page's own loop.
  test('without Uint8Array.fromHex the module is read from its digits all the same', async () => {
    const page = await site.browser.newPage();
    await page.evaluateOnNewDocument(() => { delete Uint8Array.fromHex; });
    const session = new PageSession(page);
    await page.goto(site.server.url);
    await session.waitFor((s) => s !== null && s.waiting, 'the program to start');
    assert.equal(await page.evaluate(() => typeof Uint8Array.fromHex), 'undefined');
    const snapshot = await session.settle();
    assert.equal(fixtureDifference(snapshot.model, readScreenFixture('connect_screen.txt')), null);
    assert.equal(await session.canvasDifference(atlas), null);
    assert.deepEqual(session.errors, []);
    await session.close();
  });

  test('the break key does not end the connect screen; Ctrl+C does, as an ordinary key', async () => {
    const session = await PageSession.open(site.browser, site.server.url);
    await session.press('Backslash', ['Control']);
    await session.press('Cancel', ['Control']);
    const still = await session.settle();
    assert.equal(fixtureDifference(still.model, readScreenFixture('connect_screen.txt')), null);
    await session.press('KeyC', ['Control']);
    await session.waitFor((s) => highlightedItem(s.model) === 1, 'the menu after Ctrl+C');
    await session.close();
  });

  test('the menu: the banner as golden, item 1 highlighted, drawn cell for cell and announced', async () => {
    const session = await atTheMenu();
    const snapshot = await session.settle();
    const banner = readScreenFixture('issue_banner.txt');
    const blankRows = Array.from({ length: 15 * 160 }, (_, i) => (i % 2 ? 7 : 32));
    const bannerOnly = snapshot.model.slice(0, 10 * 160).concat(blankRows);
    assert.equal(fixtureDifference(bannerOnly, banner), null, 'rows 1-10 are the banner');
    assert.equal(modelRowText(snapshot.model, 15), '                        A Note From The Editor          - Tavrick');
    assert.equal(modelRowText(snapshot.model, 19), '                        Exit To DOS');
    assert.equal(await session.canvasDifference(atlas), null);
    assertTextLayerShowsTheModel(snapshot);
    assert.equal(await session.visibleDifference(), null, 'the text layer shows nothing over the canvas');
    assert.match(snapshot.announced, /A Note From The Editor {10}- Tavrick, selected$/);
    await session.close();
  });

  test('Down moves the highlight and the item is announced as selected', async () => {
    const session = await atTheMenu();
    await session.press('ArrowDown');
    const snapshot = await session.waitFor((s) => highlightedItem(s.model) === 2, 'item 2 highlighted');
    assert.equal(snapshot.announced, `${kSecondTitle}, selected`);
    assert.equal(await session.canvasDifference(atlas), null);
    await session.press('ArrowUp');
    const back = await session.waitFor((s) => highlightedItem(s.model) === 1, 'item 1 highlighted again');
    assert.equal(back.announced, 'A Note From The Editor          - Tavrick, selected');
    await session.close();
  });

  test('an article: its lines, paging, sideways, back to its item', async () => {
    const lines = articleLines('kelvo002.003');
    const session = await atTheMenu();
    await session.press('ArrowDown');
    await session.press('ArrowDown');
    await session.press('Enter');
    let snapshot = await session.waitFor((s) => s.waiting && modelRowText(s.model, 24).includes('The Art Of Hacking'),
                                         'the third article');
    const showsFrom = (s, top, first = 1) => viewerShows(s.model, lines, top, first);
    assert.ok(showsFrom(snapshot, 1), 'rows 1-21 are lines 1-21');
    assert.equal(await session.canvasDifference(atlas), null);
    assertTextLayerShowsTheModel(snapshot);

    const steps = [
      { key: 'PageDown', top: 22, first: 1 },
      { key: 'ArrowRight', top: 22, first: 2 },
      { key: 'ArrowRight', top: 22, first: 3 },
      { key: 'ArrowLeft', top: 22, first: 2 },
      { key: 'Home', top: 1, first: 2 },
      { key: 'ArrowDown', top: 2, first: 2 },
      { key: 'End', top: lines.length - 21, first: 2 },
      { key: 'PageUp', top: lines.length - 42, first: 2 },
    ];
    for (const step of steps) {
      await session.press(step.key);
      snapshot = await session.waitFor((s) => s.waiting && s.queued === 0 && showsFrom(s, step.top, step.first),
                                       `${step.key}: line ${step.top} from column ${step.first} on row 1`);
      assertTextLayerShowsTheModel(snapshot);
    }
    assert.equal(await session.canvasDifference(atlas), null);

    await session.press('Escape');
    await session.waitFor((s) => highlightedItem(s.model) === 3, 'the menu with item 3 highlighted');
    assert.deepEqual(session.errors, []);
    await session.close();
  });

  test('the first three rows of an article, selected with the mouse and copied', async () => {
    const lines = articleLines('kelvo002.001');
    const session = await atTheMenu();
    await session.press('Enter');
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 24).includes('A Note From The Editor'),
                          'the first article');
    await session.page.evaluate(() => {
      window.copied = null;
      window.addEventListener('copy', (event) => { window.copied = event.clipboardData.getData('text/plain'); });
    });
    const box = await (await session.page.$('#screen')).boundingBox();
    const cell = box.width / 80;
    const rowHeight = box.height / 25;
    await session.page.mouse.move(box.x + 1, box.y + rowHeight / 2);
    await session.page.mouse.down();
    await session.page.mouse.move(box.x + box.width - 1, box.y + rowHeight * 2.5, { steps: 10 });
    await session.page.mouse.up();
    await session.page.keyboard.down('Control');
    await session.page.keyboard.press('KeyC', { commands: ['copy'] });
    await session.page.keyboard.up('Control');
    const copied = await session.page.evaluate(() => window.copied);
    const expected = lines.slice(0, 3).map((line) => `${shownText(line)}\n`).join('');
    assert.equal(copied, expected);
    const after = await session.settle();
    assert.ok(modelRowText(after.model, 24).includes('A Note From The Editor'), 'the copy did not reach the program');
    assert.ok(cell > 0);
    await session.close();
  });

  test('the tenth pass looks exactly like the first', async () => {
    const session = await atTheMenu();
    const first = (await session.settle()).model;
    for (let pass = 2; pass <= 10; ++pass) {
      await session.press('Enter');
      await session.waitFor((s) => s.waiting && modelRowText(s.model, 24).includes('A Note From The Editor'),
                            `the article on pass ${pass}`);
      await session.press('Escape');
      await session.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, `the menu of pass ${pass}`);
    }
    assert.deepEqual((await session.settle()).model, first);
    assert.equal(await session.canvasDifference(atlas), null);
    await session.close();
  });

  test('Exit To DOS thanks the reader, shows the cursor and offers to start again', async () => {
    const session = await atTheMenu();
    await session.press('E');
    const snapshot = await session.waitFor((s) => s.ended, 'the end');
    assert.equal(modelRowText(snapshot.model, 1), 'Thank You For Supporting ZENDRATH!');
    assert.equal(modelAttribute(snapshot.model, 1, 1), 7);
    for (let row = 2; row <= 25; ++row) assert.equal(modelRowText(snapshot.model, row), '', `row ${row}`);
    const cursor = await session.shownCursor();
    assert.deepEqual([cursor.row, cursor.column], [2, 1], 'the cursor on row 2, column 1');
    assert.equal(await session.canvasDifference(atlas), null);
    const status = await session.statusLine();
    assert.equal(status.exitCode, 0);
    assert.ok(status.restart);
    assert.equal(status.download, null);
    // Starting again reloads the page: its old screen must not be asked for while it goes.
    await Promise.all([session.page.waitForNavigation({ waitUntil: 'load' }), session.page.click('#status-line button')]);
    await session.waitFor((s) => s !== null && s.waiting && modelRowText(s.model, 13).includes('Get Connected'),
                          'the connect screen of a fresh start');
    await session.close();
  });

  // The articles come after the connect screen: an article opened while still on its way is waited for, then
  // shown, or, when the host turns out not to have it, the failure report as for one missing.
  const lateArticles = [
    { name: 'shown once it arrives', remove: [],
      arrived: (s) => modelRowText(s.model, 24).includes(kSecondTitle) &&
        viewerShows(s.model, articleLines('kelvo002.002'), 1) },
    { name: 'the failure report when the host has none', remove: ['kelvo002.002'],
      arrived: (s) => /^File not found in module KELVO002 at address/.test(modelRowText(s.model, 2)) },
  ];
  for (const c of lateArticles) {
    test(`an article opened before it arrives: ${c.name}`, async () => {
      const host = await startStaticServer(siteCopy({ remove: c.remove }), { held: ['kelvo002.002'] });
      try {
        const session = await atTheMenu(host.url);
        await session.waitFor(() => host.holding('kelvo002.002'), 'the page to ask for the article');
        await session.press('ArrowDown');
        await session.settle();
        await session.press('Enter');
        await new Promise((resolve) => setTimeout(resolve, 300));
        const waiting = await session.snapshot();
        assert.deepEqual([waiting.waiting, waiting.queued], [false, 0], 'the program took Enter and waits for the file');
        assert.ok(!c.arrived(waiting), 'nothing of the article, nor a report, before it arrives');
        host.release('kelvo002.002');
        const shown = await session.waitFor((s) => s.waiting && c.arrived(s), c.name);
        assert.equal(await session.canvasDifference(atlas), null);
        assertTextLayerShowsTheModel(shown);
        assert.deepEqual(session.errors, []);
        await session.close();
      } finally {
        await host.close();
      }
    });
  }

  test('a missing article ends with the failure report, and one key ends the program', async () => {
    const folder = siteCopy({ remove: ['kelvo002.002'] });
    const host = await startStaticServer(folder);
    const session = await atTheMenu(host.url);
    await session.press('ArrowDown');
    await session.press('Enter');
    const report = await session.waitFor((s) => s.waiting && modelRowText(s.model, 4) === 'Hit any key to return to system',
                                         'the failure report');
    assert.match(modelRowText(report.model, 2), /^File not found in module KELVO002 at address [0-9A-F]{4}:[0-9A-F]{4}$/);
    assert.equal(modelRowText(report.model, 3), '');
    assert.ok(modelRowText(report.model, 24).includes(kSecondTitle), 'the frame stays under the report');
    assert.equal(await session.canvasDifference(atlas), null);
    assertTextLayerShowsTheModel(report);
    await session.press('x');
    const end = await session.waitFor((s) => s.ended, 'the end after the key');
    const cursor = await session.shownCursor();
    assert.deepEqual([cursor.row, cursor.column], [5, 1], 'the cursor on row 5');
    assert.equal((await session.statusLine()).exitCode, 0);
    await session.close();
    await host.close();
  });
});
