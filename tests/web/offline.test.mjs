// The site installable and kept for offline visits, in headless Chromium:
// the manifest and its icons drawn from the font, Chromium's own verdict on
// installing it, the service worker's cache of the pages' files under the build's
// name, a second visit with the host gone and the network off, and a new
// build taking the cache's place.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, test } from 'node:test';

import {
  PageSession, fontAtlas, kRepository, kSite, launchBrowser, siteCopy,
} from '../harness/browser/browser_session.mjs';
import {
  articleLines, fixtureDifference, highlightedItem, modelRowText, readScreenFixture, viewerShows,
} from '../harness/browser/screen_text.mjs';
import { startStaticServer } from '../harness/browser/static_server.mjs';

// The cache name and file list a built service worker holds.
function workerOf(folder) {
  const text = fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8');
  return {
    cache: /\bkCacheName\s*=\s*'([^']+)'/.exec(text)[1],
    files: /\bkFiles\s*=\s*\[([^\]]*)\]/.exec(text)[1].split(',').map((name) => name.trim().replace(/'/g, '')),
  };
}

// What only appform's page uses: a visit to the reader alone keeps none of it.
const kAppformOwn = ['appform.html', 'appform.js'];

// The names a page's caches hold now, waiting a little for those still
// being written.
async function cachedFiles(page, count) {
  return page.evaluate(async (wanted) => {
    let files = [];
    for (let i = 0; i < 200; ++i) {
      files = [];
      for (const name of await caches.keys()) {
        for (const request of await (await caches.open(name)).keys()) files.push(new URL(request.url).pathname.slice(1));
      }
      if (files.length >= wanted) break;
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    return files.sort();
  }, count);
}

// Opens the site once and waits until its service worker is active and its
// cache holds every file; returns the cache's names and what they hold.
async function visitAndKeep(browser, url) {
  const session = await PageSession.open(browser, url);
  const kept = await session.page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    const names = await caches.keys();
    const files = [];
    for (const name of names) {
      for (const request of await (await caches.open(name)).keys()) files.push(new URL(request.url).pathname.slice(1));
    }
    return { names, files: files.sort(), worker: new URL(registration.active.scriptURL).pathname };
  });
  return { session, kept };
}

describe('the site offline and installed', () => {
  test('the manifest names the magazine in the VGA\'s colours; its icons are the font\'s letters, and Chromium would install it', async () => {
    const manifest = JSON.parse(fs.readFileSync(path.join(kSite, 'site.webmanifest'), 'utf8'));
    assert.equal(manifest.name, 'Kelvo Magazine, issue 002');
    assert.equal(manifest.background_color, '#000000');
    assert.equal(manifest.theme_color, '#0000aa');
    assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);

    const browser = await launchBrowser();
    const server = await startStaticServer(kSite);
    const { session } = await visitAndKeep(browser, server.url);
    const client = await session.cdp();
    const { errors } = await client.send('Page.getAppManifest');
    assert.deepEqual(errors, []);
    const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);

    // Each icon: VGA blue with yellow squares of one size, each square a
    // pixel of "KM" in the font, the letters in the middle.
    const atlas = Array.from(fontAtlas());
    for (const icon of manifest.icons) {
      const size = Number(icon.sizes.split('x')[0]);
      const result = await session.page.evaluate(async (src, atlasBytes) => {
        const picture = new Image();
        picture.src = src;
        await picture.decode();
        const canvas = document.createElement('canvas');
        canvas.width = picture.width;
        canvas.height = picture.height;
        const context = canvas.getContext('2d');
        context.drawImage(picture, 0, 0);
        const data = context.getImageData(0, 0, picture.width, picture.height).data;
        const colour = (x, y) => {
          const at = (y * picture.width + x) * 4;
          return (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
        };
        const set = (x, y) => ((atlasBytes['KM'.charCodeAt(x >> 3) * 16 + y] >> (7 - (x & 7))) & 1) === 1;
        // Where the font's pixels of "KM" are set, and where the icon is yellow.
        const font = { left: 16, right: -1, top: 16, bottom: -1 };
        for (let y = 0; y < 16; ++y) {
          for (let x = 0; x < 16; ++x) {
            if (!set(x, y)) continue;
            font.left = Math.min(font.left, x); font.right = Math.max(font.right, x);
            font.top = Math.min(font.top, y); font.bottom = Math.max(font.bottom, y);
          }
        }
        const lit = { left: picture.width, right: -1, top: picture.height, bottom: -1 };
        for (let y = 0; y < picture.height; ++y) {
          for (let x = 0; x < picture.width; ++x) {
            if (colour(x, y) !== 0xffff55) continue;
            lit.left = Math.min(lit.left, x); lit.right = Math.max(lit.right, x);
            lit.top = Math.min(lit.top, y); lit.bottom = Math.max(lit.bottom, y);
          }
        }
        const scale = (lit.bottom - lit.top + 1) / (font.bottom - font.top + 1);
        const left = lit.left - font.left * scale;
        const top = lit.top - font.top * scale;
        for (let y = 0; y < picture.height; ++y) {
          for (let x = 0; x < picture.width; ++x) {
            const fx = Math.floor((x - left) / scale);
            const fy = Math.floor((y - top) / scale);
            const inside = x >= left && y >= top && fx < 16 && fy < 16;
            const expected = inside && set(fx, fy) ? 0xffff55 : 0x0000aa;
            if (colour(x, y) !== expected) return { width: picture.width, scale, difference: [x, y, colour(x, y)] };
          }
        }
        return { width: picture.width, height: picture.height, scale, left, top, difference: null };
      }, new URL(icon.src, server.url).href, atlas);
      assert.equal(result.width, size);
      assert.equal(result.difference, null, `icon ${size}: ${JSON.stringify(result)}`);
      assert.ok(Number.isInteger(result.scale) && result.scale >= 2, `whole squares: ${result.scale}`);
      assert.ok(result.left >= size / 8 && result.top >= size / 8, `a margin: ${JSON.stringify(result)}`);
      assert.ok(Math.abs(result.left - (size - result.left - 16 * result.scale)) <= result.scale, 'in the middle');
    }
    await session.close();
    await browser.close();
    await server.close();
  });

  test('the service worker keeps the reader\'s files under a cache named after the build, and appform\'s once it is opened', async () => {
    const worker = workerOf(kSite);
    const onDisk = fs.readdirSync(kSite).filter((name) => name !== 'service-worker.js' && !name.endsWith('.gz')).sort();
    assert.deepEqual(worker.files.slice().sort(), onDisk, 'the worker lists every file the build made');
    const browser = await launchBrowser();
    const server = await startStaticServer(kSite);
    const { session, kept } = await visitAndKeep(browser, server.url);
    assert.equal(kept.worker, '/service-worker.js');
    assert.deepEqual(kept.names, [worker.cache]);
    assert.deepEqual(kept.files, onDisk.filter((name) => !kAppformOwn.includes(name)), 'the reader\'s visit');
    await session.page.goto(`${server.url}appform.html`);
    await session.waitFor((s) => s !== null && s.waiting, 'appform');
    assert.deepEqual(await cachedFiles(session.page, onDisk.length), onDisk, 'after appform was opened');
    await session.close();
    await browser.close();
    await server.close();
  });

  test('a second visit with the host gone and the network off shows the connect screen, the articles and appform, once opened', async () => {
    const browser = await launchBrowser();
    const server = await startStaticServer(kSite);
    const first = await visitAndKeep(browser, server.url);
    await first.session.page.goto(`${server.url}appform.html`);
    await first.session.waitFor((s) => s !== null && s.waiting, 'appform online');
    await cachedFiles(first.session.page, workerOf(kSite).files.length);
    await first.session.close();
    await server.close();

    const page = await browser.newPage();
    const client = await page.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await page.goto(server.url);
    const session = new PageSession(page);
    const connect = await session.waitFor((s) => s !== null && s.waiting, 'the connect screen offline');
    assert.equal(fixtureDifference(connect.model, readScreenFixture('connect_screen.txt')), null);
    await session.press('Enter');
    await session.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, 'the menu');
    await session.press('Enter');
    await session.waitFor((s) => s.waiting && viewerShows(s.model, articleLines('kelvo002.001'), 1), 'the first article');

    await page.goto(`${server.url}appform.html?dial=416-555-0199`);
    await session.waitFor((s) => s !== null && s.waiting && modelRowText(s.model, 1) === 'Press Enter', 'appform offline');
    assert.deepEqual(session.errors, []);
    await browser.close();
  });

  test('a new build fills a cache of its own and, once the old pages are closed, serves its files and drops the old cache', async () => {
    const folder = siteCopy();
    const server = await startStaticServer(folder);
    const browser = await launchBrowser();
    const before = await visitAndKeep(browser, server.url);
    const oldCache = workerOf(folder).cache;
    assert.deepEqual(before.kept.names, [oldCache]);
    await before.session.close();

    // The next build: an article changed in the published folder, and its
    // worker made again as a publisher does (make web-worker SITE=...).
    const article = path.join(folder, 'kelvo002.001');
    const changed = Buffer.concat([Buffer.from('A LINE OF THE NEW BUILD\r\n'), fs.readFileSync(article)]);
    fs.writeFileSync(article, changed);
    const files = workerOf(folder).files;
    execFileSync('make', ['-s', '-C', kRepository, 'web-worker', `SITE=${folder}`]);
    const newCache = workerOf(folder).cache;
    assert.notEqual(newCache, oldCache);
    assert.deepEqual(workerOf(folder).files, files.slice().sort(), 'the same files');

    // A visit finds the new worker; it waits while that page is open.
    const visit = await PageSession.open(browser, server.url);
    await visit.page.evaluate(async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      await registration.update();
      for (let i = 0; i < 200 && registration.waiting === null; ++i) await new Promise((resolve) => setTimeout(resolve, 25));
    });
    await visit.close();

    const after = await PageSession.open(browser, server.url);
    const kept = await after.page.evaluate(async (wanted) => {
      for (let i = 0; i < 200 && !(await caches.keys()).every((name) => name === wanted); ++i) {
        await new Promise((resolve) => setTimeout(resolve, 25));
      }
      return caches.keys();
    }, newCache);
    assert.deepEqual(kept, [newCache]);
    await after.page.reload();
    await after.waitFor((s) => s !== null && s.waiting, 'the reader of the new build');
    await after.press('Enter');
    await after.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, 'the menu');
    await after.press('Enter');
    await after.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'A LINE OF THE NEW BUILD', 'the new article');
    await after.close();
    await browser.close();
    await server.close();
  });
});
