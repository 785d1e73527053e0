// What a screen reader hears of the reader's screens, in headless Chromium:
// the live region announces each screen's words and none of its pictures
// (box-drawing, block and shade characters), while the text layer keeps
// every glyph for copying.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PageSession, siteInBrowser } from '../harness/browser/browser_session.mjs';
import { highlightedItem, modelRowText, trimRow } from '../harness/browser/screen_text.mjs';

const kPicture = /[\u2500-\u259f]/u;

describe('the live region announces words, not pictures', () => {
  const site = siteInBrowser();

  // Each screen: how to reach it from the connect screen, what shows it is
  // there, the words it is heard as, and a row of the text layer that keeps
  // its pictures.
  const cases = [
    {
      screen: 'the connect screen',
      keys: [],
      shown: (s) => modelRowText(s.model, 13).includes('Get Connected To Kelvo Magazine!'),
      heard: ['Get Connected To Kelvo Magazine!', 'Editor: Tavrick'],
      pictureRow: 13,
    },
    {
      screen: 'the menu',
      keys: ['Enter'],
      shown: (s) => highlightedItem(s.model) === 1,
      heard: ['MAGAZiNE Number: #002', 'Defeating CallBack Verification - Dr. Pexal [QENT]', 'Exit To DOS',
        'A Note From The Editor          - Tavrick, selected'],
      pictureRow: 1,
    },
    {
      screen: 'an article with a diagram in it',
      keys: ['Enter', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter'],
      shown: (s) => modelRowText(s.model, 24).includes('Disk Bombs'),
      heard: ['Disk Bombs', 'THE LIFE CYCLE OF A BBS LEGEND', 'Someone has > Story gets', 'a bad day retold'],
      pictureRow: 22,
    },
  ];

  for (const { screen, keys, shown, heard, pictureRow } of cases) {
    test(screen, async () => {
      const session = await PageSession.open(site.browser, site.server.url);
      await session.settle();
      for (const key of keys) await session.press(key);
      const snapshot = await session.waitFor((s) => s.waiting && s.queued === 0 && shown(s), screen);
      const announced = snapshot.announced;
      const picture = announced.match(kPicture);
      assert.ok(picture === null, `"${picture?.[0]}" (U+${picture?.[0].codePointAt(0).toString(16)}) announced in:\n${announced}`);
      const lines = announced.split('\n');
      for (const words of heard) assert.ok(lines.includes(words), `"${words}" is announced as a line of:\n${announced}`);
      assert.ok(lines.every((line) => line.trim() !== ''), `no empty announcement in:\n${announced}`);
      assert.match(snapshot.texts[pictureRow - 1], kPicture, `the text layer's row ${pictureRow} keeps its pictures`);
      assert.equal(trimRow(snapshot.texts[pictureRow - 1]), modelRowText(snapshot.model, pictureRow));
      await session.close();
    });
  }
});
