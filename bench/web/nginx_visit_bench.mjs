// A first visit to each page of the site from the shipped nginx block
// (serve/nginx-kelvo.conf, on loopback over HTTPS): every request nginx
// answered, by file, from the page's navigation until its service worker is
// ready (its install has filled its cache), in a fresh headless Chromium.
//   node bench/web/nginx_visit_bench.mjs [SITE]     (default: the build's site)
// Bytes are nginx's $bytes_sent: the answer's headers and body as HTTP/2
// frames them, without TLS's own bytes.
import fs from 'node:fs';
import path from 'node:path';

import { kSite, launchBrowser } from '../../tests/harness/browser/browser_session.mjs';
import { nginxSkipReason, startNginxSite } from '../../tests/harness/browser/nginx_site.mjs';

const site = path.resolve(process.argv[2] || kSite);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The access log's lines from byte `from` on, as requests.
function requestsSince(log, from) {
  return fs.readFileSync(log, 'utf8').slice(from).split('\n').filter((line) => line !== '').map((line) => {
    const [method, uri, status, bytes] = line.split(' ');
    return { method, uri, status, bytes: Number(bytes) };
  });
}

async function firstVisit(server, address) {
  const browser = await launchBrowser({ extraArgs: server.chromiumArgs });
  const from = fs.statSync(server.accessLog).size;
  const page = await browser.newPage();
  await page.goto(`${server.origin}${address}`);
  await page.waitForFunction(() => performance.getEntriesByName('kelvo-first-screen').length > 0);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await sleep(500);  // late requests, if any
  await browser.close();
  return requestsSince(server.accessLog, from);
}

const skip = nginxSkipReason();
if (skip !== null) {
  console.log(`skipped: ${skip}`);
  process.exit(0);
}
const server = await startNginxSite({ site });
console.log(`site: ${site}`);
for (const [name, address] of [['reader', '/'], ['appform', '/appform.html']]) {
  const requests = await firstVisit(server, address);
  const files = new Map();
  for (const request of requests) {
    const file = files.get(request.uri) || { statuses: [], bytes: 0 };
    file.statuses.push(request.status);
    file.bytes += request.bytes;
    files.set(request.uri, file);
  }
  console.log(`first visit to the ${name} (${address}): requests and bytes sent per file`);
  for (const [uri, file] of files) {
    console.log(`  ${uri.padEnd(20)} ${String(file.statuses.length).padStart(2)} (${file.statuses.join(', ')})`.padEnd(44) +
                `${String(file.bytes).padStart(8)}`);
  }
  const total = requests.reduce((sum, request) => sum + request.bytes, 0);
  console.log(`  ${'total'.padEnd(20)} ${String(requests.length).padStart(2)} requests`.padEnd(44) +
              `${String(total).padStart(8)} bytes = ${(total / 1024).toFixed(1)} KB`);
}
await server.close();
