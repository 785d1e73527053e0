// The keyboard's way around the page, in headless Chromium: Tab and
// Shift+Tab move the focus between the screen and the page's links as on
// any page while a program runs, stopping only where something is shown,
// and the screen, back in focus, shows it and takes the program's keys again.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  PageSession, kDesktop, kPhonePortrait, siteInBrowser,
} from '../harness/browser/browser_session.mjs';
import {
  articleLines, fixtureDifference, highlightedItem, readScreenFixture, viewerShows,
} from '../harness/browser/screen_text.mjs';

const kFontLink = 'link https://int10h.org/oldschool-pc-fonts/';
const kLicenceLink = 'link https://creativecommons.org/licenses/by-sa/4.0/';

// The focused element in words, and whether the page draws its focus.
function focused(session) {
  return session.page.evaluate(() => {
    const element = document.activeElement;
    const style = getComputedStyle(element);
    const name = element.id !== '' ? element.id
      : element.tagName === 'A' ? `link ${element.href}`
        : element.dataset.key !== undefined ? `key ${element.dataset.key}` : element.tagName.toLowerCase();
    return {
      name,
      focusVisible: element.matches(':focus-visible'),
      outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
    };
  });
}

// Presses Tab (or Shift+Tab) and returns where the focus went, and whether
// the page let the browser have the key.
async function tab(session, modifiers = []) {
  await session.page.evaluate(() => {
    if (window.tabPrevented === undefined) {
      window.addEventListener('keydown', (event) => {
        if (event.key === 'Tab') window.tabPrevented = event.defaultPrevented;
      });
    }
    window.tabPrevented = null;
  });
  await session.press('Tab', modifiers);
  const prevented = await session.page.evaluate(() => window.tabPrevented);
  assert.equal(prevented, false, `${modifiers.map((m) => `${m}+`).join('')}Tab: the page kept it from the browser`);
  return (await focused(session)).name;
}

describe('Tab and Shift+Tab move the focus around the page', () => {
  const site = siteInBrowser();

  test('out of an article to the links and back, then the article reads on with the keys', async () => {
    const lines = articleLines('kelvo002.003');
    const session = await PageSession.open(site.browser, site.server.url);
    for (const key of ['Enter', 'ArrowDown', 'ArrowDown', 'Enter']) await session.press(key);
    const before = await session.waitFor((s) => s.waiting && s.queued === 0 && viewerShows(s.model, lines, 1),
                                         'the third article');
    assert.equal((await focused(session)).outline, false, 'no focus drawn round the screen the page focused');

    assert.equal(await tab(session), kFontLink);
    assert.equal(await tab(session), kLicenceLink);
    assert.equal(await tab(session, ['Shift']), kFontLink);
    assert.equal(await tab(session, ['Shift']), 'screen');
    assert.deepEqual(await focused(session), { name: 'screen', focusVisible: true, outline: true },
                     'the screen shows its focus');
    assert.equal(await session.visibleDifference(), null, 'the ring lies outside the picture');
    const back = await session.settle();
    assert.deepEqual(back.model, before.model, 'the article took no key from the Tabs');

    await session.press('PageDown');
    await session.waitFor((s) => s.waiting && s.queued === 0 && viewerShows(s.model, lines, 22), 'the next page');
    await session.press('Escape');
    await session.waitFor((s) => highlightedItem(s.model) === 3, 'the menu with item 3 highlighted');
    assert.deepEqual(session.errors, []);
    await session.close();
  });

  test('at the connect screen Tab is not "any key": the screen stays until another key', async () => {
    const session = await PageSession.open(site.browser, site.server.url);
    await session.settle();
    assert.equal(await tab(session), kFontLink);
    assert.equal(await tab(session, ['Shift']), 'screen');
    const still = await session.settle();
    assert.equal(fixtureDifference(still.model, readScreenFixture('connect_screen.txt')), null);
    await session.press('Enter');
    await session.waitFor((s) => highlightedItem(s.model) === 1, 'the menu');
    await session.close();
  });

  // From the screen onwards, the places Tab stops at before the page's end.
  const stopsCases = [
    { device: 'a desktop: the on-screen keys are not shown', size: kDesktop,
      stops: [kFontLink, kLicenceLink] },
    { device: 'a phone: the on-screen keys are shown', size: kPhonePortrait,
      stops: ['key Escape', 'key Enter', 'key ArrowUp', 'key ArrowDown', 'key ArrowLeft', 'key ArrowRight',
        'key PageUp', 'key PageDown', 'key Home', 'key End', kFontLink, kLicenceLink] },
  ];
  for (const { device, size, stops } of stopsCases) {
    test(`Tab stops only at what is shown, never at the hidden typing field, on ${device}`, async () => {
      const session = await PageSession.open(site.browser, site.server.url, size);
      await session.settle();
      assert.equal((await focused(session)).name, 'screen');
      const seen = [];
      for (let i = 0; i < stops.length; ++i) seen.push(await tab(session));
      assert.deepEqual(seen, stops);
      await session.close();
    });
  }
});
