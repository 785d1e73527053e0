// The two programs' web pages beside a control page, served as the shipped
// nginx block serves them (serve/nginx-kelvo.conf on loopback: HTTPS,
// HTTP/2, the build's .gz files), in headless Chromium. The control
// (bench/web/control/) is the least a page can be that shows the same
// picture: a 640 x 400 canvas with 25 rows of 80 characters drawn once with
// fillText, served from the same host the same way. The three pages are
// measured in turn, round after round, each load in a browser context of its
// own (a cold cache and a new connection):
//   - bytes on the wire to the first screen: every answer nginx finished
//     before the page marked its first screen, headers and body as HTTP/2
//     framed them (nginx's $bytes_sent; TLS's own bytes aside), a service
//     worker's included;
//   - time from the navigation to the first screen (the reader's connect
//     screen, appform's "Press Enter", the control's rows): median of
//     ROUNDS (default 10) cold loads;
//   - the same on the throttled link of a phone (DevTools' network
//     emulation: 1.6 Mbit/s down, 150 ms round trip);
//   - processor time of the page's renderer (all its threads, to the
//     nanosecond) and of the GPU process over 5 s at rest: the reader at its
//     menu, appform at an answer once its cursor has stopped blinking (and,
//     apart, before, while it blinks), the control once drawn;
// and, once, a whole first visit's bytes (until the service worker is
// ready, its copy of the files made), the programs' files as sent, their
// first screen on a second visit (from the service worker's copy), and the
// renderer's private memory (the reader at its menu, the others once
// drawn), median of 3 browsers. Each figure comes
// with its ratio to the control's, and with the goal where there is one.
//   node bench/web/web_bench.mjs [ROUNDS]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import {
  kSite, launchBrowser, processPrivateKilobytes, rendererPid, scratchFolder,
} from '../../tests/harness/browser/browser_session.mjs';
import { nginxSkipReason, startNginxSite } from '../../tests/harness/browser/nginx_site.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const kRounds = Number(process.argv[2] || 10);
const kThrottledRounds = Math.max(3, Math.ceil(kRounds / 2));
const kThrottle = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 };
const kIdleSeconds = 5;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The site as built, with the control page beside it and the .gz files of
// both made as the build makes them.
function siteWithControl() {
  const folder = scratchFolder('kelvo-bench-site');
  for (const name of fs.readdirSync(kSite)) fs.copyFileSync(path.join(kSite, name), path.join(folder, name));
  fs.copyFileSync(path.join(here, 'control/index.html'), path.join(folder, 'control.html'));
  fs.copyFileSync(path.join(here, 'control/control.js'), path.join(folder, 'control.js'));
  execFileSync('cmake', [`-DSITE=${folder}`, '-P', path.join(here, '../../web/compress_site.cmake')]);
  return folder;
}

const pages = [
  {
    name: 'reader',
    address: '/',
    files: ['/kelvo002.js'],
    async atRest(page) {
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => Module.kelvoPage.snapshot().waiting &&
          Module.kelvoPage.snapshot().texts[18].includes('Exit To DOS'));
    },
    rest: 'at its menu',
  },
  {
    name: 'appform',
    address: '/appform.html',
    files: ['/appform.js'],
    async atRest(page) {
      if (!await page.evaluate(() => Module.kelvoPage.snapshot().texts[1].includes('Alias(s):'))) {
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => Module.kelvoPage.snapshot().waiting &&
            Module.kelvoPage.snapshot().texts[1].includes('Alias(s):'));
      }
      await sleep(10500);  // the cursor rests 10 s after the screen last changed
      if (await page.evaluate(() => Module.kelvoPage.snapshot().cursor.blinking)) throw new Error('appform\'s cursor still blinks');
    },
    rest: 'at an answer, its cursor at rest',
  },
  {
    name: 'control',
    address: '/control.html',
    files: [],
    async atRest() {},
    rest: 'drawn',
  },
];

// The access log's answers since byte `from`: file, bytes, and when nginx
// finished each (ms since 1970).
function answersSince(from) {
  return fs.readFileSync(server.accessLog, 'utf8').slice(from).split('\n').filter((line) => line !== '').map((line) => {
    const fields = line.split(' ');
    return { uri: fields[1], bytes: Number(fields[3]), done: Number(fields[6]) * 1000 };
  });
}

async function firstScreenAt(tab) {
  await tab.waitForFunction(() => performance.getEntriesByName('kelvo-first-screen').length > 0, { timeout: 60000 });
  return tab.evaluate(() => {
    const mark = performance.getEntriesByName('kelvo-first-screen')[0];
    return { since: mark.startTime, wall: performance.timeOrigin + mark.startTime };
  });
}

// One cold load: its time to the first screen and the bytes nginx had sent
// for it by then.
async function coldLoad(page, throttled) {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  if (throttled) {
    const client = await tab.createCDPSession();
    await client.send('Network.enable');
    await client.send('Network.emulateNetworkConditions', kThrottle);
  }
  const from = fs.statSync(server.accessLog).size;
  await tab.goto(`${server.origin}${page.address}`, { waitUntil: 'domcontentloaded' });
  const first = await firstScreenAt(tab);
  await sleep(200);  // nginx writes each line as its answer ends
  const bytes = answersSince(from).filter((answer) => answer.done <= first.wall)
    .reduce((sum, answer) => sum + answer.bytes, 0);
  await context.close();
  return { ms: first.since, bytes };
}

// Every byte nginx sends for a first visit: until the service worker is
// ready (its install has filled its cache), and what comes late.
async function firstVisit(page) {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  const from = fs.statSync(server.accessLog).size;
  await tab.goto(`${server.origin}${page.address}`);
  await firstScreenAt(tab);
  if (page.name !== 'control') await tab.evaluate(() => navigator.serviceWorker.ready);
  await sleep(1000);
  await context.close();
  const byFile = new Map();
  for (const answer of answersSince(from)) byFile.set(answer.uri, (byFile.get(answer.uri) || 0) + answer.bytes);
  return byFile;
}

// Nanoseconds a process's threads have run (the scheduler's own count).
function processCpuNanoseconds(pid) {
  let total = 0;
  for (const thread of fs.readdirSync(`/proc/${pid}/task`)) {
    try {
      total += Number(fs.readFileSync(`/proc/${pid}/task/${thread}/schedstat`, 'utf8').split(' ')[0]);
    } catch {
      // The thread has ended meanwhile.
    }
  }
  return total;
}

// Milliseconds of processor time over kIdleSeconds: the renderer's and the
// GPU process's (which draws the frames).
async function cpuOver(pid) {
  const client = await browser.target().createCDPSession();
  const gpuSeconds = async () => (await client.send('SystemInfo.getProcessInfo')).processInfo
    .filter((process) => process.type === 'GPU').reduce((sum, process) => sum + process.cpuTime, 0);
  const start = processCpuNanoseconds(pid);
  const gpuStart = await gpuSeconds();
  await sleep(kIdleSeconds * 1000);
  const used = { renderer: (processCpuNanoseconds(pid) - start) / 1e6, gpu: ((await gpuSeconds()) - gpuStart) * 1000 };
  await client.detach();
  return used;
}

// At rest; for appform also while its cursor still blinks, before.
async function cpuAtRest(page) {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  await tab.goto(`${server.origin}${page.address}`);
  await firstScreenAt(tab);
  let blinking = null;
  if (page.name === 'appform') {
    await tab.keyboard.press('Enter');
    await tab.waitForFunction(() => Module.kelvoPage.snapshot().waiting &&
        Module.kelvoPage.snapshot().texts[1].includes('Alias(s):'));
    const pid = await rendererPid(browser, tab);
    await sleep(500);  // the spin that found the renderer settles
    blinking = await cpuOver(pid);
  }
  await page.atRest(tab);
  const pid = await rendererPid(browser, tab);
  await sleep(1000);  // the spin that found the renderer settles
  const rest = await cpuOver(pid);
  await context.close();
  return { rest, blinking };
}

// First screens of later visits, from the service worker's copy.
async function secondVisits(page) {
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  await tab.goto(`${server.origin}${page.address}`);
  await firstScreenAt(tab);
  await tab.evaluate(() => navigator.serviceWorker.ready);
  await sleep(1000);
  const times = [];
  for (let round = 0; round < kRounds; ++round) {
    const again = await context.newPage();
    await again.goto(`${server.origin}${page.address}`);
    times.push((await firstScreenAt(again)).since);
    await again.close();
  }
  await context.close();
  return times;
}

// The renderer's private memory (the reader at its menu, the others once
// drawn), in a browser of its own; median of three.
async function memoryAtRest(page) {
  const kilobytes = [];
  for (let round = 0; round < 3; ++round) {
    const own = await launchBrowser({ extraArgs: server.chromiumArgs });
    const [tab] = await own.pages();
    await tab.goto(`${server.origin}${page.address}`);
    await firstScreenAt(tab);
    if (page.name === 'reader') await page.atRest(tab);
    const pid = await rendererPid(own, tab);
    await sleep(2000);
    kilobytes.push(processPrivateKilobytes(pid));
    await own.close();
  }
  return median(kilobytes);
}

const skip = nginxSkipReason();
if (skip !== null) {
  console.log(`make bench-web needs nginx: ${skip}`);
  process.exit(1);
}
const folder = siteWithControl();
const server = await startNginxSite({ site: folder });
const browser = await launchBrowser({ extraArgs: server.chromiumArgs });
const version = await browser.version();

const figures = new Map(pages.map((page) => [page.name, { times: [], throttled: [], bytes: [] }]));
for (let round = 0; round < kRounds; ++round) {
  for (const page of pages) {
    const load = await coldLoad(page, false);
    figures.get(page.name).times.push(load.ms);
    figures.get(page.name).bytes.push(load.bytes);
  }
}
for (let round = 0; round < kThrottledRounds; ++round) {
  for (const page of pages) figures.get(page.name).throttled.push((await coldLoad(page, true)).ms);
}
for (const page of pages) {
  const figure = figures.get(page.name);
  figure.visit = await firstVisit(page);
  figure.cpu = await cpuAtRest(page);
  if (page.name !== 'control') figure.again = await secondVisits(page);
}
await browser.close();
for (const page of pages) figures.get(page.name).memory = await memoryAtRest(page);
await server.close();
fs.rmSync(folder, { recursive: true, force: true });

// The table: one row per figure, the three pages side by side, each program
// page's figure with its ratio to the control's.
const control = figures.get('control');
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const ratio = (value, controlValue) => (controlValue > 0 ? `${(value / controlValue).toFixed(2)}x` : '-');
const rows = [
  ['bytes on the wire to the first screen', (f) => median(f.bytes), kib, 'reader, appform: 50 KiB'],
  [`first screen, median of ${kRounds} cold loads`, (f) => median(f.times), (ms) => `${ms.toFixed(1)} ms`,
    'at most 1.5x the control'],
  [`first screen, throttled link, median of ${kThrottledRounds}`, (f) => median(f.throttled),
    (ms) => `${ms.toFixed(0)} ms`, 'reader: 800 ms'],
  ['a whole first visit, the service worker\'s copy included',
    (f) => [...f.visit.values()].reduce((sum, bytes) => sum + bytes, 0), kib, 'reader: 65 KiB'],
  [`renderer processor time over ${kIdleSeconds} s at rest`, (f) => f.cpu.rest.renderer,
    (ms) => `${ms.toFixed(1)} ms = ${(ms / (kIdleSeconds * 10)).toFixed(2)} %`, '0.0 %'],
  ['GPU process over those 5 s', (f) => f.cpu.rest.gpu, (ms) => `${ms.toFixed(0)} ms`, ''],
  ['renderer private memory, median of 3 browsers', (f) => f.memory, (kb) => `${(kb / 1024).toFixed(1)} MB`, ''],
];
console.log(`make bench-web: ${version}, the shipped nginx block on loopback (HTTPS, HTTP/2, .gz files)`);
console.log(`${''.padEnd(58)}${'reader'.padEnd(26)}${'appform'.padEnd(26)}${'control'.padEnd(20)}goal`);
for (const [label, value, shown, goal] of rows) {
  const cells = pages.map((page) => {
    const figure = value(figures.get(page.name));
    return page.name === 'control' ? shown(figure).padEnd(20) : `${shown(figure)} (${ratio(figure, value(control))})`.padEnd(26);
  });
  console.log(`${label.padEnd(58)}${cells.join('')}${goal}`);
}
const blinking = figures.get('appform').cpu.blinking;
console.log(`appform at an answer, its cursor blinking: renderer ${blinking.renderer.toFixed(0)} ms over ${kIdleSeconds} s ` +
            `(${(blinking.renderer / (kIdleSeconds * 10)).toFixed(2)} %), the GPU process ${blinking.gpu.toFixed(0)} ms`);
for (const page of pages.filter((candidate) => candidate.files.length > 0)) {
  const again = figures.get(page.name).again;
  console.log(`${page.name}'s first screen on a second visit, from the service worker's copy: median ` +
              `${median(again).toFixed(1)} ms of ${kRounds}`);
}
for (const page of pages.filter((candidate) => candidate.files.length > 0)) {
  const visit = figures.get(page.name).visit;
  const program = page.files.reduce((sum, file) => sum + (visit.get(file) || 0), 0);
  console.log(`${page.name}'s program as sent (${page.files.join(' + ')}): ${program} bytes = ${kib(program)} ` +
              '(goal for the reader: 50 KiB)');
}
for (const page of pages) {
  const visit = figures.get(page.name).visit;
  console.log(`${page.name}'s first visit, bytes per file: ` +
              [...visit].map(([uri, bytes]) => `${uri} ${bytes}`).join(', '));
}
