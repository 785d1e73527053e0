// Waiting costs nothing: with the reader waiting for a key at its menu, or
// polling for one in the viewer, the page's renderer process uses under 1 %
// of a core, measured over 5 s from the processor time the kernel counts for
// it. (A shown cursor blinks, and each blink is a frame the browser draws:
// `make bench-web` measures that cost.)
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  PageSession, siteInBrowser, processCpuSeconds, rendererPid,
} from '../harness/browser/browser_session.mjs';
import { modelRowText } from '../harness/browser/screen_text.mjs';

const kSeconds = 5;

describe('idle in the browser', () => {
  const site = siteInBrowser();

  const cases = [
    { name: 'the reader at its menu', keys: ['Enter'], shown: (s) => modelRowText(s.model, 19).includes('Exit To DOS') },
    { name: 'the reader in the viewer', keys: ['Enter', 'Enter'],
      shown: (s) => modelRowText(s.model, 24).includes('A Note From The Editor') },
  ];
  for (const c of cases) {
    test(`${c.name} uses under 1 % of a core`, async () => {
      const session = await PageSession.open(site.browser, site.server.url);
      for (const key of c.keys) {
        await session.press(key);
        await session.settle();
      }
      await session.waitFor((s) => s.waiting && c.shown(s), c.name);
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
