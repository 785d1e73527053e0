// The screen's size on phones, tablets and desktops, in headless Chromium
// with device emulation: in portrait it fills the width with the on-screen
// keys below, in landscape the keys go beside it, nothing runs off the page
// sideways, a desktop keeps whole device pixels per VGA pixel and shows no
// keys; the canvas's own pixels stay the VGA font's whatever the size, and
// the screen takes a finger's swipe so that the page does not scroll.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import {
  PageSession, fontAtlas, kDesktop, kPhoneLandscape, kPhonePortrait, siteInBrowser,
} from '../harness/browser/browser_session.mjs';

const kPhoneAtTwo = { width: 360, height: 740, deviceScaleFactor: 2, mobile: true, touch: true };
const kTablet = { width: 1024, height: 768, deviceScaleFactor: 2, mobile: true, touch: true };
const kSmallWindow = { width: 500, height: 400, deviceScaleFactor: 1, mobile: false, touch: false };
const kSharpDesktop = { width: 1280, height: 800, deviceScaleFactor: 2, mobile: false, touch: false };

// Where the screen and the keys are, in CSS pixels, and how wide the page is.
function layoutOf(session) {
  return session.page.evaluate(() => {
    const box = (id) => {
      const element = document.getElementById(id);
      if (element.hidden) return null;
      const { left, top, right, bottom, width, height } = element.getBoundingClientRect();
      return { left, top, right, bottom, width, height };
    };
    return {
      viewport: { width: window.innerWidth, height: window.innerHeight },
      pageWidth: document.documentElement.scrollWidth,
      screen: box('screen'),
      keys: box('onscreen-keys'),
      status: box('status-line'),
      smoothing: getComputedStyle(document.getElementById('screen-canvas')).imageRendering,
      ratio: window.devicePixelRatio,
    };
  });
}

describe('the screen fitted to the device', () => {
  const site = siteInBrowser();
  const atlas = fontAtlas();

  const cases = [
    {
      name: 'a phone in portrait: the full width, keys below, smoothed (a cell is 14.6 device pixels)',
      device: kPhonePortrait,
      check: (l) => {
        assert.ok(Math.abs(l.screen.width - l.viewport.width) < 1, `screen ${l.screen.width} of ${l.viewport.width}`);
        assert.ok(l.keys.top >= l.screen.bottom, 'keys below the screen');
        assert.equal(l.smoothing, 'auto');
      },
    },
    {
      name: 'a phone in landscape: keys beside, the screen most of the width and the full height',
      device: kPhoneLandscape,
      check: (l) => {
        assert.ok(l.keys.left >= l.screen.right, 'keys beside the screen');
        assert.ok(l.screen.width >= 0.65 * l.viewport.width, `screen ${l.screen.width} of ${l.viewport.width}`);
        assert.ok(l.status.bottom <= l.viewport.height, 'the line under the screen shows too');
      },
    },
    {
      name: 'a phone at two device pixels: the full width, nearest neighbour (a cell is 9 x 18 device pixels)',
      device: kPhoneAtTwo,
      check: (l) => {
        assert.ok(Math.abs(l.screen.width - l.viewport.width) < 1);
        assert.equal(l.smoothing, 'pixelated');
      },
    },
    {
      name: 'a tablet in landscape: the keys below a screen nearly as wide as the page',
      device: kTablet,
      check: (l) => {
        assert.ok(l.keys.top >= l.screen.bottom);
        assert.ok(l.screen.width >= 0.95 * l.viewport.width, `screen ${l.screen.width} of ${l.viewport.width}`);
      },
    },
    {
      name: 'a desktop: no keys, one device pixel per VGA pixel, as before',
      device: kDesktop,
      check: (l) => {
        assert.equal(l.keys, null);
        assert.deepEqual([l.screen.width, l.screen.height], [640, 400]);
        assert.equal(l.smoothing, 'pixelated');
      },
    },
    {
      name: 'a desktop at two device pixels: three device pixels per VGA pixel',
      device: kSharpDesktop,
      check: (l) => {
        assert.equal(l.keys, null);
        assert.equal(l.screen.width * l.ratio, 3 * 640);
        assert.equal(l.smoothing, 'pixelated');
      },
    },
    {
      name: 'a window narrower than the screen: scaled down, smoothed',
      device: kSmallWindow,
      check: (l) => {
        assert.ok(l.screen.width < 640, `screen ${l.screen.width}`);
        assert.equal(l.smoothing, 'auto');
      },
    },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const session = await PageSession.open(site.browser, site.server.url, c.device);
      await session.settle();
      const layout = await layoutOf(session);
      assert.ok(layout.pageWidth <= layout.viewport.width, `the page is ${layout.pageWidth} wide in ${layout.viewport.width}`);
      for (const box of [layout.screen, layout.keys]) {
        if (box === null) continue;
        assert.ok(box.left >= 0 && box.right <= layout.viewport.width + 0.5, `${JSON.stringify(box)} inside the page`);
        assert.ok(box.bottom <= layout.viewport.height + 0.5, `${JSON.stringify(box)} above the page's end`);
      }
      assert.ok(Math.abs(layout.screen.width / layout.screen.height - 640 / 400) < 0.01, 'the screen keeps its shape');
      c.check(layout);
      assert.equal(await session.canvasDifference(atlas), null, 'the canvas holds the VGA font\'s pixels');
      assert.deepEqual(session.errors, []);
      await session.close();
    });
  }

  test('the screen takes a finger: a swipe on it leaves the page where it is, a swipe beside it scrolls', async () => {
    const session = await PageSession.open(site.browser, site.server.url, kPhoneLandscape);
    await session.settle();
    const scrolled = () => session.page.evaluate(() => window.scrollY);
    const touchAction = await session.page.evaluate(() => getComputedStyle(document.getElementById('screen')).touchAction);
    assert.equal(touchAction, 'none');
    const middle = await session.cellCentre(13, 40);
    await session.swipe(middle, { x: middle.x, y: middle.y - 150 });
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await scrolled(), 0, 'the swipe on the screen');
    const footer = await session.page.evaluate(() => {
      const { left, top, width } = document.querySelector('footer').getBoundingClientRect();
      return { x: left + width / 2, y: Math.min(top + 5, window.innerHeight - 5) };
    });
    await session.swipe({ x: footer.x, y: footer.y }, { x: footer.x, y: footer.y - 150 });
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.ok(await scrolled() > 0, 'the swipe beside the screen');
    await session.close();
  });
});
