// The phone's own keyboard on the web page, in headless Chromium emulating a
// phone: a tap raises it, and what it commits reaches the program as code
// page 437 keys (read back by the tests' input_echo program), and appform's
// whole run typed that way downloads byte for byte the terminal program's
// file.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import {
  PageSession, kNativeBuild, kPhonePortrait, scratchFolder, siteInBrowser,
} from '../harness/browser/browser_session.mjs';
import { echoedLines, modelRowText } from '../harness/browser/screen_text.mjs';

const keys = (...codes) => codes.map((code) => `key ${code}`);

describe('the soft keyboard', () => {
  const site = siteInBrowser({ testPrograms: true });

  // The echo on a phone, its field focused by a tap on the screen.
  async function typingInto(query = '') {
    const session = await PageSession.open(site.browser, `${site.server.url}input_echo.html?pointer=off${query}`,
                                           kPhonePortrait);
    await session.settle();
    await session.tap(await session.cellCentre(12, 40));
    await session.waitFor((s) => s.softKeyboard.focused, 'the soft keyboard\'s field to take the focus');
    return session;
  }

  async function assertEchoed(session, lines, what) {
    await new Promise((resolve) => setTimeout(resolve, 150));
    assert.deepEqual(echoedLines(await session.settle()), lines, what);
  }

  const cases = [
    {
      name: 'typed letters, one key each, through code page 437; characters it lacks are dropped',
      type: async (s) => s.commitText('Zé€😀!½'),
      lines: keys(90, 130, 33, 171),
    },
    {
      name: 'the keyboard\'s Enter and its backspace',
      type: async (s) => {
        await s.commitText('ab');
        await s.keyboardKey('Backspace');
        await s.keyboardKey('Enter');
        await s.keyboardKey('Backspace');  // the field is empty now: still a Backspace
      },
      lines: keys(97, 98, 8, 13, 8),
    },
    {
      name: 'a character taken out of the field is a Backspace',
      type: async (s) => {
        await s.commitText('abc');
        await s.page.evaluate(() => document.execCommand('delete'));
      },
      lines: keys(97, 98, 99, 8),
    },
    {
      name: 'an autocorrected word: Backspaces to where it differs, then the rest of the new word',
      type: async (s) => {
        await s.commitText('teh');
        await s.page.evaluate(() => document.getElementById('soft-keyboard-field').setSelectionRange(0, 3));
        await s.commitText('the');
      },
      lines: keys(116, 101, 104, 8, 8, 104, 101),
    },
    {
      name: 'an input method\'s composition goes once it ends',
      type: async (s) => {
        const client = await s.cdp();
        await client.send('Input.imeSetComposition', { text: 'e', selectionStart: 1, selectionEnd: 1 });
        await client.send('Input.imeSetComposition', { text: 'é', selectionStart: 1, selectionEnd: 1 });
        await new Promise((resolve) => setTimeout(resolve, 150));
        const during = echoedLines(await s.settle());
        assert.deepEqual(during, [], 'nothing while it composes');
        await s.commitText('é');
      },
      lines: keys(130),
    },
    {
      name: 'line breaks in committed text, or the keyboard\'s Enter as an edit, are Enter',
      type: async (s) => {
        await s.commitText('a\nb');
        await s.page.evaluate(() => document.execCommand('insertParagraph'));
        await s.commitText('c');
      },
      lines: keys(97, 13, 98, 13, 99),
    },
    {
      name: 'after a key from elsewhere the field starts afresh: its text is not taken back',
      type: async (s) => {
        await s.commitText('xy');
        await s.tapOnscreenKey('Backspace');
        await s.commitText('z');
        await s.page.evaluate(() => document.execCommand('delete'));
      },
      lines: keys(120, 121, 8, 122, 8),
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const session = await typingInto();
      await c.type(session);
      await assertEchoed(session, c.lines, c.name);
      assert.ok((await session.snapshot()).softKeyboard.focused, 'the field keeps the focus');
      assert.deepEqual(session.errors, []);
      await session.close();
    });
  }

  test('appform\'s whole run through the soft keyboard: the download is byte for byte the terminal program\'s', async () => {
    const answers = ['Zed', 'Zed Zendrath', '01/02/03', '416', '905', '12 Fern Road', 'Toronto', 'M5V 2T6', 'ON',
      '33.6k', '', 'yes', 'Fernhill BBS', '555-0100', 'X', '', 'é', '', 'x', '', '', 'ü ½ ░', '  done  '];
    const atPressEnter = 'recall me';
    const session = await PageSession.open(site.browser, `${site.server.url}appform.html`, kPhonePortrait);
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
    await session.tap(await session.cellCentre(1, 1));
    await session.waitFor((s) => s.softKeyboard.focused, 'the keyboard');
    await session.commitText(atPressEnter);
    await session.keyboardKey('Enter');
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 2).includes('Alias(s):'), 'the form');
    for (const [index, text] of answers.entries()) {
      if (index === 1) {
        // An answer mended on the way: a slip taken back with the keyboard's backspace.
        await session.commitText(`${text}q`);
        await session.keyboardKey('Backspace');
        await session.keyboardKey('Enter');
      } else if (index % 2 === 0) {
        await session.commitText(`${text}\n`);  // Enter as a line break in the text
      } else {
        await session.commitText(text);
        await session.keyboardKey('Enter');
      }
    }
    const end = await session.waitFor((s) => s.ended, 'the end of the run');
    assert.equal(modelRowText(end.model, 1), 'Rename ZENDRATH.APP to HANDLE.APP and upload it to');
    assert.equal((await session.statusLine()).exitCode, 0);

    const folder = scratchFolder('kelvo-download');
    await (await session.cdp()).send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await session.page.click('#written-file');
    const file = path.join(folder, 'Zendrath.app');
    for (let i = 0; i < 200 && !fs.existsSync(file); ++i) await new Promise((resolve) => setTimeout(resolve, 25));
    const terminalFolder = scratchFolder('kelvo-terminal-appform');
    const exitCode = execFileSync(path.join(kNativeBuild, 'tests/harness/terminal_appform_run'),
                                  [path.join(kNativeBuild, 'appform/appform'), terminalFolder, atPressEnter, ...answers],
                                  { encoding: 'utf8' }).trim();
    assert.equal(exitCode, '0');
    assert.equal(fs.readFileSync(file).toString('hex'),
                 fs.readFileSync(path.join(terminalFolder, 'Zendrath.app')).toString('hex'));
    assert.deepEqual(session.errors, []);
    await session.close();
  });
});
