// The reader's web page measured in headless Chromium, beside a blank canvas
// page (the least any page with a canvas costs there):
//   - bytes transferred for the reader page, gzip as the static host sends
//     it (html, css, js, wasm, font, articles), from the browser's own count;
//   - time from navigation to the connect screen on the canvas, cold cache,
//     median of ROUNDS loads (the first argument, 10 by default), each in a
//     fresh browser context;
//   - the renderer's proportional set size and private memory with the menu
//     waiting, and the blank page's, each in a browser of its own with that
//     one tab (the browser's binary is shared between its renderers, and
//     each one's share shrinks with their number), median of 3 browsers;
//   - processor time of the renderer over 5 s with the menu waiting, and with
//     appform waiting at an answer (its cursor blinking).
// Each figure is printed beside its budget: 120 KB, 300 ms, 60 MB.
import fs from 'node:fs';
import path from 'node:path';

import {
  kSite, launchBrowser, processCpuSeconds, processPrivateKilobytes, processPssKilobytes, rendererPid, scratchFolder,
} from '../../tests/harness/browser/browser_session.mjs';
import { startStaticServer } from '../../tests/harness/browser/static_server.mjs';

const kRounds = Number(process.argv[2] || 10);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function waitForMenu(page) {
  await page.waitForFunction(() => typeof Module === 'object' && Module.kelvoPage && Module.kelvoPage.ready() &&
      Module.kelvoPage.snapshot().waiting && Module.kelvoPage.snapshot().texts[18].includes('Exit To DOS'));
}

async function waitForFirstScreen(page) {
  await page.waitForFunction(() => performance.getEntriesByName('kelvo-first-screen').length > 0);
  return page.evaluate(() => performance.getEntriesByName('kelvo-first-screen')[0].startTime);
}

// Bytes on the wire per file for one cold load up to the connect screen.
async function transferred(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const client = await page.createCDPSession();
  await client.send('Network.enable');
  await client.send('Network.setCacheDisabled', { cacheDisabled: true });
  const names = new Map();
  const sizes = new Map();
  client.on('Network.requestWillBeSent', (event) => names.set(event.requestId, new URL(event.request.url).pathname));
  client.on('Network.loadingFinished', (event) => sizes.set(names.get(event.requestId), event.encodedDataLength));
  await page.goto(url);
  await waitForFirstScreen(page);
  await sleep(300);  // late requests, if any
  await context.close();
  return sizes;
}

async function firstScreenTimes(browser, url) {
  const times = [];
  for (let round = 0; round < kRounds; ++round) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(url);
    times.push(await waitForFirstScreen(page));
    await context.close();
  }
  return times;
}

async function idleCpu(browser, page) {
  const pid = await rendererPid(browser, page);
  await sleep(500);
  const start = processCpuSeconds(pid);
  await sleep(5000);
  return { pid, milliseconds: (processCpuSeconds(pid) - start) * 1000 };
}

// The renderer's PSS and private memory (kB) for a page in a browser of its
// own, once `ready` holds; medians of three browsers.
async function memoryAlone(url, ready) {
  const pss = [];
  const own = [];
  for (let round = 0; round < 3; ++round) {
    const browser = await launchBrowser();
    const [page] = await browser.pages();
    await page.goto(url);
    await ready(page);
    const pid = await rendererPid(browser, page);
    await sleep(2000);
    pss.push(processPssKilobytes(pid));
    own.push(processPrivateKilobytes(pid));
    await browser.close();
  }
  return { pss: median(pss), own: median(own) };
}

const server = await startStaticServer(kSite);
const blankFolder = scratchFolder('kelvo-blank-page');
fs.writeFileSync(path.join(blankFolder, 'index.html'),
                 '<!doctype html><html><body><canvas width="640" height="400"></canvas></body></html>');
const blankServer = await startStaticServer(blankFolder);
const browser = await launchBrowser();

const sizes = await transferred(browser, server.url);
let total = 0;
console.log('bytes transferred for the reader page (gzip):');
for (const [name, size] of sizes) {
  console.log(`  ${name.padEnd(16)} ${String(size).padStart(7)}`);
  total += size;
}
console.log(`  ${'total'.padEnd(16)} ${String(total).padStart(7)} bytes = ${(total / 1024).toFixed(1)} KB ` +
            `(budget 120 KB: ${((total / 1024 / 120) * 100).toFixed(0)} %)`);

const times = await firstScreenTimes(browser, server.url);
const firstScreen = median(times);
console.log(`time from navigation to the connect screen, ${kRounds} cold loads: median ${firstScreen.toFixed(1)} ms ` +
            `(min ${Math.min(...times).toFixed(1)}, max ${Math.max(...times).toFixed(1)}; budget 300 ms: ` +
            `${((firstScreen / 300) * 100).toFixed(0)} %)`);

const reader = await browser.newPage();
await reader.goto(server.url);
await waitForFirstScreen(reader);
await reader.keyboard.press('Enter');
await waitForMenu(reader);
const menuIdle = await idleCpu(browser, reader);
await reader.close();

const readerMemory = await memoryAlone(server.url, async (page) => {
  await waitForFirstScreen(page);
  await page.keyboard.press('Enter');
  await waitForMenu(page);
});
const blankMemory = await memoryAlone(blankServer.url, async () => {});
const megabytes = (kilobytes) => (kilobytes / 1024).toFixed(1);
console.log(`renderer proportional set size, median of 3 browsers: reader at its menu ` +
            `${megabytes(readerMemory.pss)} MB, blank canvas page ${megabytes(blankMemory.pss)} MB ` +
            `(reader / blank ${(readerMemory.pss / blankMemory.pss).toFixed(2)}; budget 60 MB: ` +
            `${((readerMemory.pss / 1024 / 60) * 100).toFixed(0)} %)`);
console.log(`renderer private memory: reader at its menu ${megabytes(readerMemory.own)} MB, blank canvas page ` +
            `${megabytes(blankMemory.own)} MB (reader - blank ${megabytes(readerMemory.own - blankMemory.own)} MB)`);

const form = await browser.newPage();
await form.goto(`${server.url}appform.html`);
await waitForFirstScreen(form);
await form.keyboard.press('Enter');
await form.waitForFunction(() => Module.kelvoPage.snapshot().waiting &&
    Module.kelvoPage.snapshot().texts[1].includes('Alias(s):'));
const formIdle = await idleCpu(browser, form);
await form.close();
console.log(`renderer processor time over 5 s: reader at its menu ${menuIdle.milliseconds.toFixed(0)} ms ` +
            `(${(menuIdle.milliseconds / 50).toFixed(2)} % of a core), appform at an answer with its cursor ` +
            `blinking ${formIdle.milliseconds.toFixed(0)} ms (${(formIdle.milliseconds / 50).toFixed(2)} %)`);

await browser.close();
await server.close();
await blankServer.close();
