// Firefox ESR (Debian's), headless, driven by puppeteer-core over WebDriver
// BiDi: the calls that protocol has (running functions in the page, key and
// pointer actions), nothing of the DevTools protocol. Its profile saves
// every download, unasked, into a folder of its own, where a test reads the
// file as the user would find it.
import fs from 'node:fs';

import puppeteer from 'puppeteer-core';

import { scratchFolder } from './browser_session.mjs';
import { EnginePage } from './engine_page.mjs';

const kFirefox = process.env.KELVO_FIREFOX || '/usr/bin/firefox-esr';

// Why the engine cannot run here, or null.
export function firefoxMissing() {
  return fs.existsSync(kFirefox) ? null : `no ${kFirefox} (Debian's firefox-esr)`;
}

export async function launchFirefox() {
  const downloads = scratchFolder('kelvo-firefox-downloads');
  const profile = scratchFolder('kelvo-firefox');
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: kFirefox,
    headless: true,
    userDataDir: profile,
    extraPrefsFirefox: {
      'browser.download.folderList': 2,  // the folder below, not the desktop's
      'browser.download.dir': downloads,
    },
  });
  return {
    downloads,
    async open(url) {
      const page = await browser.newPage();
      await page.goto(url);
      return new EnginePage({
        evaluate: (fn, ...args) => page.evaluate(fn, ...args),
        async keys(names) {
          for (const name of names) await page.keyboard.press(name);
        },
        click: (selector) => page.click(selector),
        close: () => page.close(),
      });
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true, maxRetries: 3 });
      fs.rmSync(downloads, { recursive: true, force: true });
    },
  };
}
