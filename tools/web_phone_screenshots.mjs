// node tools/web_phone_screenshots.mjs FOLDER: pictures of the web pages on
// a phone (390 x 844 CSS pixels at three device pixels each, touch, held
// upright and sideways), taken in headless Chromium from the built site
// (build-web/site, `make web`): the reader's menu, an article, and appform
// with answers typed through the phone keyboard's path; and the portrait
// menu drawn with each of the two smoothings the screen may take, whole and
// as a close-up, to hold side by side. Written into FOLDER.
import fs from 'node:fs';
import path from 'node:path';

import {
  PageSession, kPhoneLandscape, kPhonePortrait, kSite, launchBrowser,
} from '../tests/harness/browser/browser_session.mjs';
import { highlightedItem, modelRowText } from '../tests/harness/browser/screen_text.mjs';
import { startStaticServer } from '../tests/harness/browser/static_server.mjs';

const folder = process.argv[2];
if (!folder) {
  console.error('usage: node tools/web_phone_screenshots.mjs FOLDER');
  process.exit(2);
}
fs.mkdirSync(folder, { recursive: true });
const server = await startStaticServer(kSite);
const browser = await launchBrowser();
const written = [];
const shoot = async (session, name, clip) => {
  const file = path.join(folder, `${name}.png`);
  await session.page.screenshot({ path: file, clip });
  written.push(file);
};

for (const [held, device] of [['portrait', kPhonePortrait], ['landscape', kPhoneLandscape]]) {
  const reader = await PageSession.open(browser, server.url, device);
  await reader.tapOnscreenKey('Enter');
  await reader.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, 'the menu');
  await reader.tapOnscreenKey('ArrowDown');
  await reader.waitFor((s) => s.waiting && highlightedItem(s.model) === 2, 'item 2');
  await shoot(reader, `${held}-reader-menu`);
  await reader.tapOnscreenKey('Enter');
  await reader.waitFor((s) => s.waiting && modelRowText(s.model, 24).includes('Defeating'), 'the article');
  await reader.tapOnscreenKey('PageDown');
  await reader.settle();
  await shoot(reader, `${held}-reader-article`);
  await reader.close();

  const form = await PageSession.open(browser, `${server.url}appform.html`, device);
  await form.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
  await form.tap(await form.cellCentre(1, 1));
  await form.waitFor((s) => s.softKeyboard.focused, 'the keyboard');
  await form.keyboardKey('Enter');
  await form.waitFor((s) => s.waiting && modelRowText(s.model, 2).includes('Alias(s):'), 'the form');
  for (const answer of ['Zed', 'Zed Zendrath', '01/02/03', '416', '905', '12 Fern Road', 'Toronto']) {
    await form.commitText(answer);
    await form.keyboardKey('Enter');
  }
  await form.commitText('M5V 2T');
  await form.settle();
  await shoot(form, `${held}-appform-typed`);
  await form.close();
}

// The portrait menu with each smoothing: the page's choice for this phone
// is put aside for the other by wrapping the fit the page asks for.
const menu = await PageSession.open(browser, server.url, kPhonePortrait);
await menu.tapOnscreenKey('Enter');
await menu.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, 'the menu');
for (const smoothing of ['smooth', 'pixelated']) {
  await menu.page.evaluate((wanted) => {
    const fit = window.kelvoFitScreen;
    window.kelvoFitScreen = (...given) => Object.assign(fit(...given), { smoothing: wanted });
    window.dispatchEvent(new Event('resize'));
    window.kelvoFitScreen = fit;
  }, smoothing);
  await new Promise((resolve) => setTimeout(resolve, 300));
  const box = await (await menu.page.$('#screen')).boundingBox();
  await shoot(menu, `portrait-screen-${smoothing}`, box);
  await shoot(menu, `portrait-close-up-${smoothing}`,
              { x: box.x + box.width * 0.28, y: box.y + box.height * 0.56, width: box.width * 0.3, height: box.height * 0.2 });
}
await menu.close();

await browser.close();
await server.close();
for (const file of written) console.log(file);
