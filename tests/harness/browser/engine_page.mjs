// A page of the site in a browser engine other than Chromium, for the smoke
// suites: what a test asks of the page (the program's state, the canvas
// against a screen, the cursor and the status line as shown), over a driver
// that only runs functions in the page and types and clicks as a person
// does. Each engine's module (firefox_engine.mjs, webkit_engine.mjs) gives
// such a driver; nothing here uses the DevTools protocol.
import fs from 'node:fs';
import path from 'node:path';

import {
  checkCanvas, fontAtlas, kVgaPalette, pollSnapshot, shownCursorInPage, snapshotInPage, statusLineInPage,
} from './browser_session.mjs';

export class EnginePage {
  // driver: evaluate(fn, ...args) runs `fn` (self-contained) in the page and
  // returns its result; keys(names) types keys named as a browser names them
  // ("Enter", "ArrowDown") or characters; click(selector); close().
  constructor(driver) {
    this.driver = driver;
    this.atlas = Array.from(fontAtlas());
  }

  async close() {
    await this.driver.close();
  }

  snapshot() {
    return this.driver.evaluate(snapshotInPage);
  }

  // Polls the snapshot until `condition` holds; throws after `timeout`.
  waitFor(condition, what, timeout = 10000) {
    return pollSnapshot(() => this.snapshot(), condition, what, timeout);
  }

  // Waits until `condition` holds once the program has taken every key and
  // waits for the next (or has ended).
  settled(condition, what) {
    return this.waitFor((s) => s !== null && ((s.waiting && s.queued === 0) || s.ended) && condition(s), what);
  }

  keys(names) {
    return this.driver.keys(names);
  }

  click(selector) {
    return this.driver.click(selector);
  }

  // The first cell whose pixels on the page's canvas differ from `model`
  // (4000 bytes) drawn from the font atlas, or null.
  async canvasDifference(model) {
    return (await this.driver.evaluate(checkCanvas, this.atlas, kVgaPalette, { canvasId: 'screen-canvas', model }))
      .difference;
  }

  shownCursor() {
    return this.driver.evaluate(shownCursorInPage);
  }

  statusLine() {
    return this.driver.evaluate(statusLineInPage);
  }
}

// The file `name` once the browser has finished it in its downloads folder:
// browsers write a download under another name and rename it at its end,
// so the folder then holds that name alone.
export async function downloadedFile(folder, name, timeout = 10000) {
  const end = Date.now() + timeout;
  for (;;) {
    const names = fs.readdirSync(folder);
    if (names.length === 1 && names[0] === name) return fs.readFileSync(path.join(folder, name));
    if (Date.now() > end) throw new Error(`no ${name} alone in the downloads folder after ${timeout} ms: [${names}]`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}
