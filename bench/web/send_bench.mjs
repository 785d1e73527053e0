// A send's time on loopback: appform's page, served by a private nginx
// running the shipped blocks (tests/harness/browser/nginx_site.mjs), sends
// ROUNDS (default 30, the drop's burst from one address) applications one
// after another, each with an id of its own, kept in IndexedDB as a run's
// end keeps it and then sent as Send does (chosen, PUT, its state written
// back): the file a run of empty answers writes, and, from a fresh nginx
// and browser, one as large as the drop takes (23 answers of 126 bytes and
// their line ends, 2,944 bytes). Prints the median and range of the PUT
// alone (the browser's Resource Timing of the request) and of the whole
// send (from the press: chosen, sent and marked sent, in the page).
//   KELVO_SITE=build-web/site node bench/web/send_bench.mjs [ROUNDS]
import fs from 'node:fs';

import { kSite, launchBrowser } from '../../tests/harness/browser/browser_session.mjs';
import { nginxSkipReason, startNginxSite } from '../../tests/harness/browser/nginx_site.mjs';

const kRounds = Number(process.argv[2] || 30);
const kLargest = Array.from(Buffer.from(`${'x'.repeat(126)}\r\n`.repeat(23)));

function summary(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  const median = sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  return `${median.toFixed(2)} ms (${sorted[0].toFixed(2)} to ${sorted[sorted.length - 1].toFixed(2)})`;
}

// Sends the file the run wrote, or `file` instead, kRounds times.
async function measure(file) {
  const nginx = await startNginxSite({ site: kSite });
  const browser = await launchBrowser({ extraArgs: nginx.chromiumArgs });
  try {
    const page = await browser.newPage();
    await page.goto(`${nginx.origin}/appform.html`);
    await page.waitForFunction(() => typeof Module === 'object' && Module.kelvoPage && Module.kelvoPage.ready()
      && Module.kelvoPage.snapshot().waiting);
    for (let i = 0; i < 24; ++i) await page.keyboard.press('Enter');
    await page.waitForFunction(() => Module.kelvoPage.snapshot().ended);
    const bytes = file || await page.evaluate(() => Array.from(FS.readFile('Zendrath.app')));
    const rounds = await page.evaluate(async (sent, count) => {
      const results = [];
      for (let round = 0; round < count; ++round) {
        const id = kelvoOutbox.newId();
        await kelvoOutbox.keep(id, document.baseURI, 'Zendrath.app', new Uint8Array(sent));
        const start = performance.now();
        await kelvoOutbox.choose(id);
        const left = await kelvoOutbox.sendAll();
        const whole = performance.now() - start;
        const request = performance.getEntriesByName(new URL(`applications/${id}.app`, document.baseURI).href)[0];
        results.push({ left, whole, put: request ? request.duration : null });
      }
      return results;
    }, bytes, kRounds);
    const arrived = fs.readdirSync(nginx.drop).length;
    if (arrived !== kRounds || rounds.some((round) => round.left !== 0 || round.put === null)) {
      throw new Error(`only ${arrived} of ${kRounds} sends reached the drop: ${JSON.stringify(rounds)}`);
    }
    console.log(`${kRounds} sends of a ${bytes.length}-byte file from appform's page to nginx on loopback (HTTPS)`);
    console.log(`  the PUT alone:  ${summary(rounds.map((round) => round.put))}`);
    console.log(`  the whole send: ${summary(rounds.map((round) => round.whole))}`);
  } finally {
    await browser.close();
    await nginx.close();
  }
}

const skip = nginxSkipReason();
if (skip !== null) {
  console.log(`send bench skipped: ${skip}`);
} else {
  await measure(null);
  await measure(kLargest);
}
