// appform's web page in headless Chromium: the form drawn cell for cell, a
// full run whose download is byte for byte the terminal program's file, a
// break, and the settings from the page's query.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PageSession, fontAtlas, siteInBrowser } from '../harness/browser/browser_session.mjs';
import { modelAttribute, modelRowText, trimRow } from '../harness/browser/screen_text.mjs';
import { terminalFile } from '../harness/browser/terminal_appform.mjs';

// The cell a shown cursor lies in, as [row, column].
function cursorCell(cursor) {
  assert.notEqual(cursor, null, 'a cursor shows');
  return [cursor.row, cursor.column];
}

describe('appform in the browser', () => {
  const site = siteInBrowser();
  const atlas = fontAtlas();

  async function atTheForm(query = '') {
    const session = await PageSession.open(site.browser, `${site.server.url}appform.html${query}`);
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
    await session.press('Enter');
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 2).includes('Alias(s):'), 'the form');
    return session;
  }

  async function answer(session, text) {
    await session.typeText(text);
    await session.press('Enter');
  }

  const download = (session) => session.download('#written-file', 'Zendrath.app');

  test('"Press Enter", then the form drawn cell for cell with the cursor at the first answer', async () => {
    const start = await PageSession.open(site.browser, `${site.server.url}appform.html`);
    const first = await start.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
    assert.equal(modelAttribute(first.model, 1, 1), 4, 'red on black');
    assert.equal(await start.canvasDifference(atlas), null);
    await start.close();

    const session = await atTheForm();
    const form = await session.settle();
    assert.equal(modelAttribute(form.model, 2, 8), 7);
    assert.equal(modelAttribute(form.model, 2, 16), 1);
    assert.equal(modelRowText(form.model, 4), '         D.O.B.: [  /  /  ]                      [ ] Supplier');
    assert.deepEqual(cursorCell(await session.shownCursor()), [2, 18]);
    assert.equal(await session.canvasDifference(atlas), null);
    for (let row = 1; row <= 25; ++row) {
      assert.equal(trimRow(form.texts[row - 1]), modelRowText(form.model, row), `text layer row ${row}`);
    }
    await session.close();
  });

  test('a full run: the download is byte for byte the terminal program\'s file', async () => {
    const answers = ['Zed', 'Zed Zendrath', '01/02/03', '416', '905', '12 Fern Road', 'Toronto', 'M5V 2T6', 'ON',
      '33.6k', '', 'yes', 'Fernhill BBS', '555-0100', 'X', '', 'é', '', 'x', '', '', 'ü ½ ░', '  done  '];
    const atPressEnter = 'recall me';
    const session = await PageSession.open(site.browser, `${site.server.url}appform.html`);
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
    await answer(session, atPressEnter);
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 2).includes('Alias(s):'), 'the form');
    for (const text of answers) await answer(session, text);
    const end = await session.waitFor((s) => s.ended, 'the end of the run');
    assert.equal(modelRowText(end.model, 1), 'Rename ZENDRATH.APP to HANDLE.APP and upload it to');
    assert.ok(modelRowText(end.model, 2).startsWith('555-555-0142   NAME: Zendrath   PW: Wildfern'));
    assert.deepEqual(cursorCell(await session.shownCursor()), [5, 1]);
    assert.equal(await session.canvasDifference(atlas), null);
    const status = await session.statusLine();
    assert.equal(status.exitCode, 0);
    assert.equal(status.download, 'Zendrath.app');

    const downloaded = await download(session);
    const terminal = terminalFile([atPressEnter, ...answers]);
    assert.equal(terminal.exitCode, 0);
    assert.equal(downloaded.toString('hex'), terminal.bytes.toString('hex'));
    assert.ok(downloaded.includes(0x82), 'é is stored as code 130');
    await session.close();
  });

  test('the break during an answer shows ^C, ends with 255 and offers the file as far as it got', async () => {
    const answers = ['Zed', 'Zed Zendrath', '01/02/03', '416', '905', '12 Fern Road', 'Toronto', 'M5V 2T6', 'ON'];
    const session = await atTheForm();
    for (const text of answers) await answer(session, text);
    await session.typeText('33.6');
    await session.press('KeyC', ['Control']);  // an ordinary key: ignored by the entry
    await session.press('Cancel', ['Control']);
    const end = await session.waitFor((s) => s.ended, 'the end after the break');
    assert.equal(modelRowText(end.model, 11), '     Modem Type: 33.6^C');
    assert.deepEqual(cursorCell(await session.shownCursor()), [12, 1]);
    const status = await session.statusLine();
    assert.equal(status.exitCode, 255);
    const downloaded = await download(session);
    const terminal = terminalFile(['', ...answers], { breakAfter: '33.6\x03' });
    assert.equal(terminal.exitCode, 255);
    assert.equal(downloaded.toString('hex'), terminal.bytes.toString('hex'));
    await session.close();
  });

  test('the keys the program takes are kept from the browser; the others, Tab too, are left to it', async () => {
    const session = await atTheForm();
    await session.page.evaluate(() => {
      window.keys = [];
      window.addEventListener('keydown', (event) => window.keys.push([event.key, event.defaultPrevented]));
    });
    const focus = () => session.page.evaluate(() => {
      const element = document.activeElement;
      return element.id === 'screen' ? 'the screen'
        : document.getElementById('screen').contains(element) || element === document.body ? 'inside or nowhere' : 'beyond';
    });
    await session.typeText('ab');
    await session.press('Tab');
    assert.equal(await focus(), 'beyond', 'Tab took the focus on past the screen');
    await session.press('Tab', ['Shift']);
    assert.equal(await focus(), 'the screen', 'Shift+Tab brought it back');
    await session.press('F5');
    await session.press('KeyR', ['Control']);
    await session.press('F12');
    await session.press('Backspace');
    await session.typeText('c');
    const snapshot = await session.settle();
    assert.equal(modelRowText(snapshot.model, 2).slice(0, 19), '       Alias(s): ac');
    const kept = await session.page.evaluate(() => window.keys.filter(([key]) => key !== 'Control' && key !== 'Shift'));
    assert.deepEqual(kept, [['a', true], ['b', true], ['Tab', false], ['Tab', false], ['F5', true], ['r', true],
      ['F12', false], ['Backspace', true], ['c', true]]);
    await session.close();
  });

  test('the settings come from the query, checked as the environment variables are', async () => {
    const session = await PageSession.open(site.browser, `${site.server.url}appform.html?dial=416-555-0199&password=Tr33Fern`);
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
    for (let i = 0; i < 24; ++i) await session.press('Enter');
    const end = await session.waitFor((s) => s.ended, 'the end of the run');
    assert.ok(modelRowText(end.model, 2).startsWith('416-555-0199   NAME: Zendrath   PW: Tr33Fern'));
    await session.close();

    const refused = [
      { query: '?dial=5555550142', names: 'dial (DialNumber)' },
      { query: '?password=short', names: 'password (UploadPassword)' },
      { query: '?password=%C3%A9%C3%A9%C3%A9%C3%A9', names: 'password (UploadPassword)' },
    ];
    for (const { query, names } of refused) {
      const page = await PageSession.open(site.browser, `${site.server.url}appform.html${query}`);
      const snapshot = await page.waitFor((s) => s.ended, `the refusal of ${query}`);
      const status = await page.statusLine();
      assert.ok(status.text.includes(names), `${query}: ${status.text}`);
      assert.equal(status.exitCode, 2);
      assert.equal(status.download, null);
      assert.ok(snapshot.texts.every((text) => trimRow(text) === ''), 'nothing was drawn');
      await page.close();
    }
  });
});
