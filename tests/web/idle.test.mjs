// Waiting costs nothing: with the reader waiting for a key at its menu (on a
// desktop and on a phone, its on-screen keys shown), or polling for one in
// the viewer, and with appform waiting at an answer once its cursor has
// stopped blinking, the page's renderer process uses under 1 % of a core,
// measured over 5 s from the processor time the kernel counts for it.
// (While the cursor blinks, each blink is a frame the browser draws:
// `make bench-web` measures that cost.)
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  PageSession, kPhonePortrait, siteInBrowser, processCpuSeconds, rendererPid,
} from '../harness/browser/browser_session.mjs';
import { modelRowText } from '../harness/browser/screen_text.mjs';

const kSeconds = 5;

describe('idle in the browser', () => {
  const site = siteInBrowser();

  const cases = [
    { name: 'the reader at its menu', keys: ['Enter'], shown: (s) => modelRowText(s.model, 19).includes('Exit To DOS') },
    { name: 'the reader at its menu on a phone', device: kPhonePortrait, keys: ['Enter'],
      shown: (s) => modelRowText(s.model, 19).includes('Exit To DOS') },
    { name: 'the reader in the viewer', keys: ['Enter', 'Enter'],
      shown: (s) => modelRowText(s.model, 24).includes('A Note From The Editor') },
    { name: 'appform at an answer, its cursor at rest', path: 'appform.html', keys: ['Enter'],
      shown: (s) => modelRowText(s.model, 2).includes('Alias(s):'), rest: 10500 },
  ];
  for (const c of cases) {
    test(`${c.name} uses under 1 % of a core`, async () => {
      const session = await PageSession.open(site.browser, `${site.server.url}${c.path || ''}`, c.device || null);
      for (const key of c.keys) {
        await session.press(key);
        await session.settle();
      }
      await session.waitFor((s) => s.waiting && c.shown(s), c.name);
      if (c.rest) {
        await new Promise((resolve) => setTimeout(resolve, c.rest));
        assert.equal((await session.shownCursor()).blinking, false, 'the cursor rests');
      }
      const pid = await rendererPid(site.browser, session.page);
      await new Promise((resolve) => setTimeout(resolve, 500));  // the spin's aftermath settles
      const start = processCpuSeconds(pid);
      await new Promise((resolve) => setTimeout(resolve, kSeconds * 1000));
      const used = processCpuSeconds(pid) - start;
      const share = (used / kSeconds) * 100;
      console.log(`# ${c.name}: renderer ${pid} used ${(used * 1000).toFixed(0)} ms in ${kSeconds} s ` +
                  `(${share.toFixed(2)} % of a core)`);
      assert.ok(share < 1, `${share.toFixed(2)} % of a core`);
      await session.close();
    });
  }
});
