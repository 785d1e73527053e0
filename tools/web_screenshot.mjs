// node tools/web_screenshot.mjs: docs/web.md's picture of the reader's web
// page at its menu, taken in headless Chromium from the built site
// (build-web/site, `make web`) and written to docs/web-reader.png.
import path from 'node:path';

import { PageSession, kRepository, kSite, launchBrowser } from '../tests/harness/browser/browser_session.mjs';
import { startStaticServer } from '../tests/harness/browser/static_server.mjs';

const server = await startStaticServer(kSite);
const browser = await launchBrowser();
const session = await PageSession.open(browser, server.url);
await session.page.setViewport({ width: 660, height: 470 });
await session.press('Enter');
await session.press('ArrowDown');
await session.waitFor((s) => s.waiting && s.announced.endsWith('selected') && s.texts[15].includes('Defeating'),
                      'the menu with item 2 highlighted');
await session.page.evaluate(() => document.activeElement.blur());
await session.page.screenshot({ path: path.join(kRepository, 'docs/web-reader.png') });
await browser.close();
await server.close();
