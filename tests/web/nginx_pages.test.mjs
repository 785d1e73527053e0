// The site served by the shipped nginx block (serve/nginx-kelvo.conf) on a
// private nginx over HTTPS: every file's type, compression and cache and
// security headers; the .gz files `make web-worker` writes afresh; both
// pages in headless Chromium under the block's Content-Security-Policy,
// the service worker registering, with no violation; and a first visit that
// asks the host for each file once.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import zlib from 'node:zlib';

import {
  PageSession, kRepository, kSite, launchBrowser, scratchFolder, siteCopy,
} from '../harness/browser/browser_session.mjs';
import { nginxSkipReason, startNginxSite } from '../harness/browser/nginx_site.mjs';
import { articleLines, highlightedItem, modelRowText, viewerShows } from '../harness/browser/screen_text.mjs';
import { siteRequest } from '../harness/browser/site_request.mjs';

const kTypes = [
  { name: /\.html$/, type: 'text/html; charset=utf-8' },
  { name: /\.js$/, type: 'text/javascript' },
  { name: /\.css$/, type: 'text/css' },
  { name: /\.png$/, type: 'image/png' },
  { name: /\.webmanifest$/, type: 'application/manifest+json' },
  { name: /^kelvo002\.\d{3}$/, type: 'application/octet-stream' },  // bytes the page reads
];

// What only one page uses: a first visit to the other keeps none of it.
const kPageOwn = {
  reader: ['index.html', 'kelvo002.js', 'kelvo002.001', 'kelvo002.002', 'kelvo002.003', 'kelvo002.004'],
  appform: ['appform.html', 'appform.js'],
};

const siteFiles = (folder) => fs.readdirSync(folder).filter((name) => !name.endsWith('.gz')).sort();

// The headers every answer of the site carries, checked as a browser reads
// them: the policy's directives, not its text.
function assertSecurityHeaders(headers, what) {
  const policy = new Map(headers['content-security-policy'].split(';').map((part) => part.trim().split(/\s+/))
    .map(([directive, ...sources]) => [directive, sources]));
  assert.deepEqual(policy.get('script-src'), ["'self'", "'wasm-unsafe-eval'"], `${what}: scripts`);
  assert.deepEqual(policy.get('default-src'), ["'none'"], `${what}: nothing else unless named`);
  for (const [directive, sources] of policy) {
    assert.ok(!sources.some((source) => ["'unsafe-inline'", "'unsafe-eval'", '*', 'data:', 'blob:', 'https:', 'http:'].includes(source)),
              `${what}: ${directive} ${sources.join(' ')}`);
  }
  assert.deepEqual(policy.get('frame-ancestors'), ["'none'"], `${what}: no framing`);
  assert.equal(headers['x-frame-options'], 'DENY', what);
  assert.equal(headers['x-content-type-options'], 'nosniff', what);
  assert.equal(headers['referrer-policy'], 'no-referrer', what);
  assert.match(headers['strict-transport-security'], /^max-age=\d+$/, what);
}

// Records the page's Content-Security-Policy violations and console errors
// from its first script on.
async function watchedPage(browser) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.evaluateOnNewDocument(() => {
    window.kelvoViolations = [];
    document.addEventListener('securitypolicyviolation',
                              (event) => window.kelvoViolations.push(`${event.violatedDirective} ${event.blockedURI}`));
  });
  return { page, errors, violations: () => page.evaluate(() => window.kelvoViolations) };
}

// The access log's requests from byte `from` on.
function requestsSince(server, from) {
  return fs.readFileSync(server.accessLog, 'utf8').slice(from).split('\n').filter((line) => line !== '').map((line) => {
    const [method, uri, status, bytes, protocol, destination] = line.split(' ');
    return { method, file: uri === '/' ? 'index.html' : uri.slice(1), status, bytes: Number(bytes), protocol, destination };
  });
}

// The names the service worker's caches hold once it is ready.
function cachedFiles(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    const files = [];
    for (const name of await caches.keys()) {
      for (const request of await (await caches.open(name)).keys()) files.push(new URL(request.url).pathname.slice(1));
    }
    return files.sort();
  });
}

describe('the site behind nginx', { skip: nginxSkipReason() ?? false }, () => {
  let server;
  before(async () => {
    server = await startNginxSite({ site: kSite });
  });
  after(async () => {
    await server?.close();
  });

  test('every file has its type, comes gzip-compressed to a browser that takes it, plain to one that does not, with the cache and security headers', async () => {
    for (const name of [...siteFiles(kSite), '']) {
      const file = name === '' ? 'index.html' : name;
      const bytes = fs.readFileSync(path.join(kSite, file));
      const type = kTypes.find((entry) => entry.name.test(file))?.type;
      assert.ok(type !== undefined, `a type is expected for ${file}`);
      const gzip = await siteRequest(server, { path: `/${name}`, headers: { 'Accept-Encoding': 'gzip, deflate, br' } });
      const plain = await siteRequest(server, { path: `/${name}` });
      for (const [answer, how] of [[gzip, 'to gzip'], [plain, 'plain']]) {
        const what = `/${name} ${how}`;
        assert.equal(answer.status, 200, what);
        assert.equal(answer.headers['content-type'], type, what);
        assert.equal(answer.headers['cache-control'], 'no-cache', what);
        assert.ok(answer.headers.etag && answer.headers['last-modified'], `${what}: validators`);
        assert.match(answer.headers.vary ?? '', /Accept-Encoding/, `${what}: caches keep the two apart`);
        assertSecurityHeaders(answer.headers, what);
        const again = await siteRequest(server, { path: `/${name}`, headers: {
          ...(how === 'to gzip' ? { 'Accept-Encoding': 'gzip' } : {}), 'If-None-Match': answer.headers.etag } });
        assert.equal(again.status, 304, `${what}: checked again, unchanged`);
      }
      assert.equal(gzip.headers['content-encoding'], 'gzip', `/${name}`);
      assert.ok(gzip.body.length < bytes.length, `/${name} compressed`);
      assert.equal(zlib.gunzipSync(gzip.body).toString('hex'), bytes.toString('hex'), `/${name} to gzip`);
      assert.equal(plain.headers['content-encoding'], undefined, `/${name} plain`);
      assert.equal(plain.body.toString('hex'), bytes.toString('hex'), `/${name} plain`);
    }
  });

  test('make web-worker writes each file\'s .gz afresh: a changed article comes new, a removed one is gone, a file that does not compress comes as it is', async (t) => {
    const folder = siteCopy();
    const copy = await startNginxSite({ site: folder });
    t.after(async () => {
      await copy.close();
      fs.rmSync(folder, { recursive: true, force: true });
    });
    const article = Buffer.concat([Buffer.from('A LINE OF THE NEW BUILD\r\n'), fs.readFileSync(path.join(folder, 'kelvo002.001'))]);
    fs.writeFileSync(path.join(folder, 'kelvo002.001'), article);
    fs.rmSync(path.join(folder, 'kelvo002.004'));
    const noise = crypto.randomBytes(4096);
    fs.writeFileSync(path.join(folder, 'noise.bin'), noise);
    execFileSync('make', ['-s', '-C', kRepository, 'web-worker', `SITE=${folder}`]);

    const take = { 'Accept-Encoding': 'gzip' };
    const changed = await siteRequest(copy, { path: '/kelvo002.001', headers: take });
    assert.equal(changed.headers['content-encoding'], 'gzip');
    assert.equal(zlib.gunzipSync(changed.body).toString('hex'), article.toString('hex'));
    assert.equal((await siteRequest(copy, { path: '/kelvo002.004', headers: take })).status, 404);
    const asItIs = await siteRequest(copy, { path: '/noise.bin', headers: take });
    assert.equal(asItIs.headers['content-encoding'], undefined);
    assert.equal(asItIs.body.toString('hex'), noise.toString('hex'));
    const files = /\bkFiles\s*=\s*\[([^\]]*)\]/.exec(fs.readFileSync(path.join(folder, 'service-worker.js'), 'utf8'))[1];
    assert.ok(!files.includes('.gz'), `the worker keeps the files, not their .gz: ${files}`);
    assert.ok(files.includes("'noise.bin'") && !files.includes("'kelvo002.004'"), files);
  });

  test('both pages run under the block\'s policy: the reader to an article and back, appform through its answers and its download, the service worker registering, no violation', async (t) => {
    const browser = await launchBrowser({ extraArgs: server.chromiumArgs });
    t.after(() => browser.close());
    const workerErrors = [];
    browser.on('targetcreated', async (target) => {
      if (target.type() !== 'service_worker') return;
      const worker = await target.worker();
      worker?.on('console', (message) => { if (message.type() === 'error') workerErrors.push(message.text()); });
    });

    const reader = await watchedPage(browser);
    await reader.page.goto(`${server.origin}/`);
    const session = new PageSession(reader.page);
    await session.waitFor((s) => s !== null && s.waiting, 'the connect screen');
    await session.press('Enter');
    await session.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, 'the menu');
    await session.press('Enter');
    await session.waitFor((s) => s.waiting && viewerShows(s.model, articleLines('kelvo002.001'), 1), 'the first article');
    await session.press('Escape');
    await session.waitFor((s) => s.waiting && highlightedItem(s.model) === 1, 'the menu again');
    assert.deepEqual(await cachedFiles(reader.page), siteFiles(kSite).filter((name) => !kPageOwn.appform.includes(name)
                                                                            && name !== 'service-worker.js'));
    assert.deepEqual(session.errors, []);
    assert.deepEqual(await reader.violations(), [], 'the reader');
    assert.deepEqual(reader.errors, [], 'the reader\'s console');

    const form = await watchedPage(browser);
    await form.page.goto(`${server.origin}/appform.html`);
    const run = new PageSession(form.page);
    await run.waitFor((s) => s !== null && s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
    await run.press('Enter');
    await run.waitFor((s) => s.waiting && modelRowText(s.model, 2).includes('Alias(s):'), 'the form');
    for (let i = 0; i < 23; ++i) {
      await run.typeText(i === 1 ? 'Zed Zendrath' : 'x');
      await run.press('Enter');
    }
    await run.waitFor((s) => s.ended, 'the end of the run');
    const folder = scratchFolder('kelvo-download');
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    await (await run.cdp()).send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await form.page.click('#written-file');
    const file = path.join(folder, 'Zendrath.app');
    for (let i = 0; i < 200 && !fs.existsSync(file); ++i) await new Promise((resolve) => setTimeout(resolve, 25));
    assert.ok(fs.readFileSync(file).includes('Zed Zendrath'), 'the download arrived');
    assert.ok((await cachedFiles(form.page)).includes('appform.js'), 'the worker keeps appform once opened');
    assert.deepEqual(run.errors, []);
    assert.deepEqual(await form.violations(), [], 'appform');
    assert.deepEqual(form.errors, [], 'appform\'s console');
    assert.deepEqual(workerErrors, [], 'the service worker\'s console');
  });

  for (const [page, address, other] of [['reader', '/', 'appform'], ['appform', '/appform.html', 'reader']]) {
    test(`a first visit to the ${page} asks the host for each file once, and the worker keeps them all`, async (t) => {
      const browser = await launchBrowser({ extraArgs: server.chromiumArgs });
      t.after(() => browser.close());
      const from = fs.statSync(server.accessLog).size;
      const visit = await PageSession.open(browser, `${server.origin}${address}`);
      const kept = await cachedFiles(visit.page);
      await new Promise((resolve) => setTimeout(resolve, 300));  // late requests, if any
      await browser.close();
      assert.deepEqual(kept, siteFiles(kSite).filter((name) => !kPageOwn[other].includes(name) && name !== 'service-worker.js'));
      // The browser loads the page's icons itself as well, as pictures (the
      // tab's icon, the manifest's), with or without a worker: only what the
      // page and the worker ask for is counted.
      const requests = requestsSince(server, from);
      const asked = new Map();
      for (const request of requests.filter((r) => r.destination !== 'image')) {
        asked.set(request.file, [...(asked.get(request.file) ?? []), request.status]);
      }
      for (const [file, statuses] of asked) assert.equal(statuses.length, 1, `${file}: ${statuses.join(', ')}`);
      for (const file of kept) assert.ok(requests.some((request) => request.file === file), `${file} came from the host`);
    });
  }
});
