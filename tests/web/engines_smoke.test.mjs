// Both pages in the two other browser engines, Firefox ESR and WebKit: keys
// move through the reader's screens and appform's answers, the canvas shows
// at each screen what the terminal program shows for the same keys, cell for
// cell, and appform's download is the terminal program's file. The full
// suites run in Chromium.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { kSite } from '../harness/browser/browser_session.mjs';
import { downloadedFile } from '../harness/browser/engine_page.mjs';
import { firefoxMissing, launchFirefox } from '../harness/browser/firefox_engine.mjs';
import { highlightedItem, modelRowText } from '../harness/browser/screen_text.mjs';
import { startStaticServer } from '../harness/browser/static_server.mjs';
import { terminalRun } from '../harness/browser/terminal_run.mjs';
import { launchWebKit, webkitMissing } from '../harness/browser/webkit_engine.mjs';

const kEngines = [
  { name: 'Firefox ESR', missing: firefoxMissing(), launch: launchFirefox },
  { name: 'WebKit (MiniBrowser)', missing: webkitMissing(), launch: launchWebKit },
];

const characters = (text) => [...text];

// Each step: the keys, and the screen the page shows once it has taken them.
const kReaderSteps = [
  { keys: ['Enter'], screen: 'the menu', shows: (s) => highlightedItem(s.model) === 1 },
  { keys: ['ArrowDown', 'ArrowDown', 'Enter'], screen: 'the third article',
    shows: (s) => modelRowText(s.model, 24).includes('The Art Of Hacking') },
  { keys: ['Escape'], screen: 'the menu at its third item', shows: (s) => highlightedItem(s.model) === 3 },
  { keys: ['E'], screen: 'the end', shows: (s) => s.ended },
];

// The answers after the first, which is typed with a slip and Backspace.
const kAnswers = ['Zed Zendrath', '01/02/03', '416', '905', '12 Fern Road', 'Toronto', 'M5V 2T6', 'ON', '33.6k', '',
  'yes', 'Fernhill BBS', '555-0100', 'X', '', 'é', '', 'x', '', '', 'ü ½', '  done  '];
const typed = (answer) => [...characters(answer), 'Enter'];
const kAppformSteps = [
  { keys: typed('recall me'), screen: 'the form', shows: (s) => modelRowText(s.model, 2).includes('Alias(s):') },
  { keys: [...characters('Zedd'), 'Backspace', 'Enter', ...kAnswers.flatMap(typed)], screen: 'the end',
    shows: (s) => s.ended },
];

// Walks a page through `steps` beside the terminal program's run with the
// same keys: at the first screen and after each step, the canvas against
// the terminal's screen, and the cursor where the terminal shows it.
async function walk(page, program, firstScreen, steps) {
  const terminal = terminalRun(program, steps.map((step) => step.keys));
  const screens = [{ screen: 'the first screen', shows: firstScreen }, ...steps];
  for (const [index, step] of screens.entries()) {
    if (step.keys) await page.keys(step.keys);
    await page.settled(step.shows, step.screen);
    const expected = terminal.screens[index];
    assert.equal(await page.canvasDifference(expected.model), null, `${step.screen} on the canvas`);
    const cursor = await page.shownCursor();
    assert.deepEqual(cursor && { row: cursor.row, column: cursor.column }, expected.cursor, `${step.screen}: the cursor`);
  }
  const status = await page.statusLine();
  assert.equal(status.exitCode, terminal.exitCode, 'the exit code');
  return { terminal, status };
}

for (const engine of kEngines) {
  describe(`the pages in ${engine.name}`, { skip: engine.missing ?? false }, () => {
    let browser;
    let server;
    before(async () => {
      server = await startStaticServer(kSite);
      browser = await engine.launch();
    });
    after(async () => {
      try {
        await browser?.close();
      } finally {
        await server?.close();
      }
    });

    test('the reader: the connect screen, the menu, an article, back and Exit, as in the terminal', async () => {
      const page = await browser.open(server.url);
      await walk(page, 'kelvo002', (s) => modelRowText(s.model, 13).includes('Get Connected To Kelvo Magazine!'),
                 kReaderSteps);
      await page.close();
    });

    test('appform: the answers as in the terminal, and the download is the terminal program\'s file', async () => {
      const page = await browser.open(`${server.url}appform.html`);
      const { terminal, status } = await walk(page, 'appform', (s) => modelRowText(s.model, 1) === 'Press Enter',
                                              kAppformSteps);
      assert.equal(status.download, 'Zendrath.app');
      await page.click('#written-file');
      const downloaded = await downloadedFile(browser.downloads, 'Zendrath.app');
      assert.ok(terminal.written['Zendrath.app'], 'the terminal program wrote its file');
      assert.equal(downloaded.toString('hex'), terminal.written['Zendrath.app'].toString('hex'));
      assert.ok(downloaded.includes(0x82), 'é is stored as code 130');
      await page.close();
    });
  });
}
