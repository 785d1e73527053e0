// appform's underline cursor on the web page, read off screenshots: over
// pixel rows 13-14 of its cell in the cell's foreground colour, blinking,
// resting (shown) after 10 s without a change, and blinking again at the
// next key.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PageSession, kVgaPalette, siteInBrowser } from '../harness/browser/browser_session.mjs';
import { modelAttribute, modelRowText } from '../harness/browser/screen_text.mjs';

describe('the cursor', () => {
  const site = siteInBrowser();

  // The colour a screenshot shows in the middle of the cursor's place.
  async function seenAt(session, place) {
    const shot = await session.page.screenshot({ encoding: 'base64', clip: place });
    return session.page.evaluate(async (png) => {
      const picture = new Image();
      picture.src = `data:image/png;base64,${png}`;
      await picture.decode();
      const canvas = document.createElement('canvas');
      canvas.width = picture.width;
      canvas.height = picture.height;
      const context = canvas.getContext('2d');
      context.drawImage(picture, 0, 0);
      return Array.from(context.getImageData(picture.width >> 1, picture.height >> 1, 1, 1).data.slice(0, 3));
    }, shot);
  }

  // The colours seen there over `milliseconds`.
  async function coloursOver(session, place, milliseconds) {
    const seen = new Set();
    const end = Date.now() + milliseconds;
    while (Date.now() < end) seen.add((await seenAt(session, place)).join(','));
    return seen;
  }

  test('at an answer: rows 13-14 of its cell in the cell\'s colour, blinking, resting on after 10 s, blinking again at a key', async () => {
    const session = await PageSession.open(site.browser, `${site.server.url}appform.html`);
    await session.press('Enter');
    const form = await session.waitFor((s) => s.waiting && modelRowText(s.model, 2).includes('Alias(s):'), 'the form');
    const cursor = await session.shownCursor();
    assert.deepEqual([cursor.row, cursor.column, cursor.pixelRows, cursor.width], [2, 18, [13, 14], 8]);
    const attribute = modelAttribute(form.model, 2, 18);
    assert.deepEqual(cursor.colour, kVgaPalette[attribute & 15]);
    const background = kVgaPalette[(attribute >> 4) & 7];

    const centre = await session.cellCentre(2, 18);
    const place = { x: centre.x - 2, y: centre.y + 5, width: 4, height: 2 };  // pixel rows 13-14 at one pixel a pixel
    const on = cursor.colour.join(',');
    const off = background.join(',');
    assert.deepEqual(await coloursOver(session, place, 700), new Set([on, off]), 'both phases of the blink');
    assert.equal(cursor.blinking, true);

    await new Promise((resolve) => setTimeout(resolve, 10000));
    assert.equal((await session.shownCursor()).blinking, false, 'at rest after 10 s');
    assert.deepEqual(await coloursOver(session, place, 500), new Set([on]), 'and shown');

    await session.typeText('Z');
    await session.waitFor((s) => s.waiting && modelRowText(s.model, 2).startsWith('       Alias(s): Z'), 'the letter');
    const moved = await session.shownCursor();
    assert.deepEqual([moved.row, moved.column, moved.blinking], [2, 19, true]);
    await session.close();
  });
});
