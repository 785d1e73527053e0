// The on-screen keys of the web pages on a phone, in headless Chromium with
// touch emulation: which keys each page shows, their size and labels, what
// each one sends (read back by the tests' input_echo program), holding one,
// and the reader and appform driven by them alone.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PageSession, kDesktop, kPhoneLandscape, kPhonePortrait, siteInBrowser } from '../harness/browser/browser_session.mjs';
import { articleLines, echoedLines, highlightedItem, modelRowText, viewerShows } from '../harness/browser/screen_text.mjs';

const kReaderKeys = ['Escape', 'Enter', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home',
  'End'];

describe('the on-screen keys', () => {
  const site = siteInBrowser({ testPrograms: true });

  const pages = [
    { name: 'the reader', path: '', keys: kReaderKeys },
    { name: 'appform', path: 'appform.html', keys: [...kReaderKeys, 'Backspace', 'Break'] },
  ];
  for (const page of pages) {
    for (const device of [kPhonePortrait, kPhoneLandscape]) {
      test(`${page.name} on a phone ${device.width > device.height ? 'in landscape' : 'upright'}: its keys, each a fingertip's size and labelled`, async () => {
        const session = await PageSession.open(site.browser, `${site.server.url}${page.path}`, device);
        const shown = await session.onscreenKeys();
        assert.deepEqual(shown.map((key) => key.name).sort(), page.keys.slice().sort());
        for (const key of shown) {
          assert.ok(key.box.width >= 40 && key.box.height >= 40, `${key.name}: ${key.box.width} x ${key.box.height}`);
          assert.ok(key.label.trim() !== '' && key.ariaLabel.trim() !== '', key.name);
          assert.ok(key.labelFits, `${key.name}: its label fits`);
          assert.ok(key.box.left >= 0 && key.box.left + key.box.width <= device.width, `${key.name} inside the page`);
        }
        for (const [a, b] of shown.flatMap((k, i) => shown.slice(i + 1).map((l) => [k, l]))) {
          const apart = a.box.left + a.box.width <= b.box.left || b.box.left + b.box.width <= a.box.left ||
              a.box.top + a.box.height <= b.box.top || b.box.top + b.box.height <= a.box.top;
          assert.ok(apart, `${a.name} and ${b.name} do not overlap`);
        }
        assert.equal(shown.find((key) => key.name === 'Break')?.label ?? 'Ctrl+Break', 'Ctrl+Break');
        await session.close();
      });
    }
  }

  test('a desktop shows none', async () => {
    const session = await PageSession.open(site.browser, site.server.url, kDesktop);
    assert.deepEqual(await session.onscreenKeys(), []);
    await session.close();
  });

  test('each key sends its key, and none takes the focus from the soft keyboard', async () => {
    const session = await PageSession.open(site.browser, `${site.server.url}input_echo.html?pointer=off`, kPhonePortrait);
    await session.tap(await session.cellCentre(5, 5));
    await session.waitFor((s) => s.softKeyboard.focused, 'the soft keyboard');
    const sent = [
      ['Escape', 'key 27'], ['Enter', 'key 13'], ['ArrowUp', 'key 0+72'], ['ArrowDown', 'key 0+80'],
      ['ArrowLeft', 'key 0+75'], ['ArrowRight', 'key 0+77'], ['PageUp', 'key 0+73'], ['PageDown', 'key 0+81'],
      ['Home', 'key 0+71'], ['End', 'key 0+79'], ['Backspace', 'key 8'],
    ];
    for (const [name] of sent) await session.tapOnscreenKey(name);
    await new Promise((resolve) => setTimeout(resolve, 150));
    assert.deepEqual(echoedLines(await session.settle()), sent.map(([, line]) => line));
    assert.ok((await session.snapshot()).softKeyboard.focused, 'the field kept the focus');
    await session.close();
  });

  test('a movement key held down repeats; Enter does not', async () => {
    const session = await PageSession.open(site.browser, `${site.server.url}input_echo.html?pointer=off`, kPhonePortrait);
    const client = await session.cdp();
    const hold = async (name, milliseconds) => {
      const key = (await session.onscreenKeys()).find((k) => k.name === name);
      const point = { x: key.box.left + key.box.width / 2, y: key.box.top + key.box.height / 2 };
      await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point] });
      await new Promise((resolve) => setTimeout(resolve, milliseconds));
      await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    };
    await hold('ArrowDown', 1000);  // 500 ms before it repeats, then about 11 a second
    await new Promise((resolve) => setTimeout(resolve, 300));
    const downs = echoedLines(await session.settle()).length;
    assert.ok(downs >= 4 && downs <= 9, `${downs} Downs`);
    assert.ok(echoedLines(await session.settle()).every((line) => line === 'key 0+80'));
    await hold('Enter', 1000);
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(echoedLines(await session.settle()).filter((line) => line === 'key 13').length, 1);
    await session.close();
  });

  test('the reader driven by the on-screen keys alone: connect screen, menu, an article paged and back', async () => {
    const lines = articleLines('kelvo002.002');
    const session = await PageSession.open(site.browser, site.server.url, kPhonePortrait);
    const steps = [
      { key: 'Enter', shows: (s) => highlightedItem(s.model) === 1, what: 'the menu' },
      { key: 'ArrowDown', shows: (s) => highlightedItem(s.model) === 2, what: 'item 2' },
      { key: 'Enter', shows: (s) => viewerShows(s.model, lines, 1), what: 'article 2 from its first line' },
      { key: 'PageDown', shows: (s) => viewerShows(s.model, lines, 22), what: 'from line 22' },
      { key: 'ArrowRight', shows: (s) => viewerShows(s.model, lines, 22, 2), what: 'from column 2' },
      { key: 'ArrowLeft', shows: (s) => viewerShows(s.model, lines, 22), what: 'from column 1 again' },
      { key: 'ArrowDown', shows: (s) => viewerShows(s.model, lines, 23), what: 'from line 23' },
      { key: 'ArrowUp', shows: (s) => viewerShows(s.model, lines, 22), what: 'from line 22 again' },
      { key: 'End', shows: (s) => viewerShows(s.model, lines, lines.length - 21), what: 'the last page' },
      { key: 'PageUp', shows: (s) => viewerShows(s.model, lines, lines.length - 42), what: 'the page before' },
      { key: 'Home', shows: (s) => viewerShows(s.model, lines, 1), what: 'the first page' },
      { key: 'Escape', shows: (s) => highlightedItem(s.model) === 2, what: 'the menu at item 2' },
    ];
    for (const step of steps) {
      await session.tapOnscreenKey(step.key);
      await session.waitFor((s) => s.waiting && s.queued === 0 && step.shows(s), `${step.key}: ${step.what}`);
    }
    await session.close();
  });

  test('appform\'s Ctrl+Break key ends the run with ^C and 255', async () => {
    const session = await PageSession.open(site.browser, `${site.server.url}appform.html`, kPhonePortrait);
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
    await session.tapOnscreenKey('Enter');
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 2).includes('Alias(s):'), 'the form');
    await session.tap(await session.cellCentre(2, 18));
    await session.waitFor((s) => s.softKeyboard.focused, 'the keyboard');
    await session.commitText('Zed');
    await session.settle();
    await session.tapOnscreenKey('Break');
    const end = await session.waitFor((s) => s.ended, 'the end after the break');
    assert.equal(modelRowText(end.model, 2).slice(0, 22), '       Alias(s): Zed^C');
    assert.equal((await session.statusLine()).exitCode, 255);
    assert.equal((await session.snapshot()).softKeyboard.focused, false, 'the keyboard goes with the program');
    await session.close();
  });
});
