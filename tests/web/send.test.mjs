// appform's Send in headless Chromium. Against a private nginx running the
// shipped blocks: the file typed through the keyboard reaches the drop byte
// for byte as the terminal program writes it; kept from the run's end, it
// survives a reload before Send and goes only when Send is pressed; with
// the network cut for the page and its service worker, a reload, the page
// closed (the worker's sync), nginx stopped, or past the drop's rate, it
// waits in the browser and arrives once when it can. Against the tests' own
// host, whose drop answers what a test tells it: each answer's words, which
// are tried again, what the request carries, the file still offered for
// download after a reload, several not sent yet counted and sent one by
// one; and the offers sized for a finger without shrinking the screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import {
  PageSession, emulate, kPhoneLandscape, kPhonePortrait, kSite, launchBrowser, scratchFolder,
} from '../harness/browser/browser_session.mjs';
import { nginxSkipReason, startNginxSite } from '../harness/browser/nginx_site.mjs';
import { modelRowText } from '../harness/browser/screen_text.mjs';
import { startStaticServer } from '../harness/browser/static_server.mjs';
import { terminalFile } from '../harness/browser/terminal_appform.mjs';

const kSyncTag = 'kelvo-send-applications';
const kSomeAnswers = ['Zed', 'Zed Zendrath', '01/02/03', '416', '905', '12 Fern Road', 'Toronto', 'M5V 2T6', 'ON',
  '33.6k', '', 'yes', 'Fernhill BBS', '555-0100', 'X', '', 'é', '', 'x', '', '', 'ü ½ ░', '  done  '];
const kIdFile = /^[0-9a-f]{32}\.app$/;

const pause = (milliseconds) => new Promise((resolve) => setTimeout(resolve, milliseconds));

// appform at "Press Enter", its service worker active.
async function openForm(browser, url, device = null) {
  const session = await PageSession.open(browser, url, device);
  await session.waitFor((s) => s.waiting && modelRowText(s.model, 1) === 'Press Enter', '"Press Enter"');
  await session.page.evaluate(() => navigator.serviceWorker.ready.then(() => null));
  return session;
}

// Types each line and Enter (the first at "Press Enter"; 24 empty ones by
// default) and waits for the run's end.
async function endRun(session, lines = Array(24).fill('')) {
  for (const line of lines) {
    if (line !== '') await session.typeText(line);
    await session.press('Enter');
  }
  await session.waitFor((s) => s.ended, 'the end of the run');
}

async function send(session) {
  await session.page.click('#send-application');
}

// What the page says of the applications, a line each.
const standing = (session) => session.page.evaluate(() => Array.from(document.querySelectorAll('#applications p'),
                                                                     (line) => line.textContent).join('\n'));

async function waitForStanding(session, pattern, timeout = 10000) {
  const end = Date.now() + timeout;
  let text = '';
  while (Date.now() < end) {
    text = await standing(session);
    if (pattern.test(text)) return text;
    await pause(50);
  }
  throw new Error(`the page never said ${pattern}; it says "${text}"`);
}

// What the browser keeps of each application, read from IndexedDB itself:
// its fields' names, state and file bytes (hex), if any.
function kept(session) {
  return session.page.evaluate(() => new Promise((resolve, reject) => {
    const opening = indexedDB.open('kelvo-applications');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const reading = opening.result.transaction('applications').objectStore('applications').getAll();
      reading.onerror = () => reject(reading.error);
      reading.onsuccess = () => resolve(reading.result.map((record) => ({
        id: record.id,
        fields: Object.keys(record).sort(),
        state: record.state,
        bytes: record.bytes ? Array.from(new Uint8Array(record.bytes), (b) => b.toString(16).padStart(2, '0')).join('') : null,
      })));
    };
  }));
}

// What the browser keeps, once it holds `count` applications (the page
// stores one as its run ends, without waiting).
async function keptOnce(session, count = 1) {
  let records = [];
  for (let i = 0; i < 100 && records.length < count; ++i) {
    records = await kept(session);
    if (records.length < count) await pause(20);
  }
  assert.equal(records.length, count, JSON.stringify(records));
  return records;
}

// The offers listed under the screen for applications not sent yet.
const listedOffers = (session) => session.page.evaluate(() => Array.from(
    document.querySelectorAll('#applications button, #applications a'), (offer) => `${offer.localName}: ${offer.textContent}`));

const kNotSentYet = /^Your application of .+ \(reference [0-9a-f]{8}\) is not sent yet\. Send to the publisher Download Zendrath\.app$/;

const dropFiles = (folder) => fs.readdirSync(folder).sort();

// Waits until the drop holds `count` files and a moment longer, in which
// no further one may come.
async function dropHolds(folder, count, timeout = 20000) {
  const end = Date.now() + timeout;
  while (dropFiles(folder).length < count && Date.now() < end) await pause(50);
  await pause(500);
  const files = dropFiles(folder);
  assert.equal(files.length, count, `the drop holds ${files.join(', ')}`);
  for (const file of files) assert.match(file, kIdFile);
  return files;
}

// The network cut for the page and for its service worker, as DevTools
// does it, so that a sync the worker runs does not reach the host either;
// restorePage() gives it back to the page alone, restore() to both.
async function cutNetwork(browser, session) {
  const worker = await browser.waitForTarget((target) => target.type() === 'service_worker');
  const client = await worker.createCDPSession();
  await client.send('Network.enable');
  const offline = (cut) => client.send('Network.emulateNetworkConditions',
                                       { offline: cut, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await offline(true);
  await session.page.setOfflineMode(true);
  const restorePage = async () => {
    if (!session.page.isClosed()) await session.page.setOfflineMode(false);
  };
  return {
    restorePage,
    async restore() {
      await offline(false);
      await restorePage();
    },
  };
}

// The worker's Background Sync, fired as DevTools fires it, from a page of
// its own (so it still works once the applicant's page is closed; close()
// it to bring the applicant's back to the front).
async function workerSync(browser, origin) {
  const other = await browser.newPage();
  const client = await other.createCDPSession();
  const registrations = [];
  client.on('ServiceWorker.workerRegistrationUpdated', (event) => registrations.push(...event.registrations));
  await client.send('ServiceWorker.enable');
  for (let i = 0; i < 100 && !registrations.some((r) => r.scopeURL === `${origin}/` && !r.isDeleted); ++i) await pause(20);
  const registration = registrations.find((r) => r.scopeURL === `${origin}/` && !r.isDeleted);
  assert.ok(registration, `the worker's registration among ${JSON.stringify(registrations)}`);
  return {
    fire: () => client.send('ServiceWorker.dispatchSyncEvent',
                            { origin, registrationId: registration.registrationId, tag: kSyncTag, lastChance: false }),
    close: () => other.close(),
  };
}

function emptyDrop(folder) {
  for (const file of fs.readdirSync(folder)) fs.rmSync(path.join(folder, file));
}

describe('appform sends to the publisher through the shipped nginx', { skip: nginxSkipReason() ?? false }, () => {
  let nginx = null;
  let browser = null;
  before(async () => {
    nginx = await startNginxSite({ site: kSite });
  });
  after(async () => {
    await nginx?.close();
  });
  // A fresh browser for each test: nothing kept from the one before.
  const fresh = async () => {
    emptyDrop(nginx.drop);
    await nginx.start();
    await browser?.close();
    browser = await launchBrowser({ extraArgs: nginx.chromiumArgs });
  };
  after(async () => {
    await browser?.close();
  });

  test('typed through the keyboard and sent: one file, byte for byte the terminal program\'s; the page says sent with its reference, and keeps nothing of the answers', async () => {
    await fresh();
    const session = await openForm(browser, `${nginx.origin}/appform.html`);
    await endRun(session, ['recall me', ...kSomeAnswers]);
    assert.equal((await session.statusLine()).exitCode, 0);
    const terminal = terminalFile(['recall me', ...kSomeAnswers]);
    const [unsent] = await keptOnce(session);
    assert.deepEqual(unsent, { id: unsent.id, fields: ['bytes', 'id', 'name', 'state', 'stored', 'url'], state: 'unsent',
                               bytes: terminal.bytes.toString('hex') }, 'kept from the end of the run, not sent');
    await send(session);
    const text = await waitForStanding(session, /^Sent to the publisher on .+ \(reference [0-9a-f]{8}\)\.$/);
    const [file] = await dropHolds(nginx.drop, 1);
    assert.equal(file, `${unsent.id}.app`, 'sent under the id made at the end of the run');
    assert.ok(text.includes(`(reference ${file.slice(0, 8)})`), text);
    assert.equal(fs.readFileSync(path.join(nginx.drop, file)).toString('hex'), terminal.bytes.toString('hex'));
    assert.equal((fs.statSync(path.join(nginx.drop, file)).mode & 0o777).toString(8), '600');
    assert.deepEqual(await kept(session), [{ id: file.slice(0, 32), fields: ['id', 'sentAt', 'state'], state: 'sent', bytes: null }]);
    assert.equal(await session.page.$('#send-application'), null, 'Send is offered once');
    assert.deepEqual(session.errors, []);
  });

  test('the run ended and the page reloaded before Send: listed as not sent; nothing goes without a press, past the first pause, offline and back, nor on the worker\'s sync; its Download is the terminal\'s file, its Send delivers it once', async () => {
    await fresh();
    const session = await openForm(browser, `${nginx.origin}/appform.html`);
    await endRun(session, ['', ...kSomeAnswers]);
    const [unsent] = await keptOnce(session);
    await session.page.reload();
    await session.waitFor((s) => s !== null && s.waiting, 'appform after the reload');
    const text = await waitForStanding(session, kNotSentYet);
    assert.ok(text.includes(`(reference ${unsent.id.slice(0, 8)})`), text);
    assert.deepEqual(await listedOffers(session), ['button: Send to the publisher', 'a: Download Zendrath.app']);

    const cut = await cutNetwork(browser, session);
    await pause(500);
    await cut.restore();  // the page hears `online`
    const sync = await workerSync(browser, nginx.origin);
    await sync.fire();
    await sync.close();
    await session.page.bringToFront();
    await pause(6000);  // past the first pause
    assert.deepEqual(dropFiles(nginx.drop), [], 'nothing sent without a press');
    assert.match(await standing(session), kNotSentYet);
    assert.equal((await kept(session))[0].state, 'unsent');

    const terminal = terminalFile(['', ...kSomeAnswers]);
    assert.equal((await session.download('#applications a', 'Zendrath.app')).toString('hex'), terminal.bytes.toString('hex'));
    await session.page.click('#applications button');
    await waitForStanding(session, /^Sent to the publisher on .+ \(reference [0-9a-f]{8}\)\.$/);
    const [file] = await dropHolds(nginx.drop, 1);
    assert.equal(file, `${unsent.id}.app`);
    assert.equal(fs.readFileSync(path.join(nginx.drop, file)).toString('hex'), terminal.bytes.toString('hex'));
    assert.deepEqual(await kept(session), [{ id: unsent.id, fields: ['id', 'sentAt', 'state'], state: 'sent', bytes: null }]);
    assert.deepEqual(await listedOffers(session), []);
    assert.deepEqual(session.errors, []);
  });

  test('the network cut for the page and its worker: the page says waiting; back, the file arrives once', async () => {
    await fresh();
    const session = await openForm(browser, `${nginx.origin}/appform.html`);
    const cut = await cutNetwork(browser, session);
    await endRun(session);
    await send(session);
    await waitForStanding(session, /^Your application is waiting to be sent \(no connection\): it goes by itself as soon as it can\.$/);
    await pause(6000);  // past the first pause: tried again, in vain
    assert.deepEqual(dropFiles(nginx.drop), []);
    const waiting = await kept(session);
    assert.equal(waiting.length, 1);
    assert.equal(waiting[0].state, 'waiting');
    assert.equal(waiting[0].bytes, (await session.download('#written-file', 'Zendrath.app')).toString('hex'),
                 'the kept file is the one offered for download');

    // The page's connection back sends it (the next timed try is 8 s away,
    // and the worker is still cut off); the worker's back too sends nothing more.
    await cut.restorePage();
    await waitForStanding(session, /^Sent to the publisher on .+ \(reference [0-9a-f]{8}\)\.$/, 3000);
    await cut.restore();
    const [file] = await dropHolds(nginx.drop, 1);
    assert.equal(file.slice(0, 32), waiting[0].id);
  });

  test('a reload while waiting still says waiting, two waiting are counted, and once back each arrives once', async () => {
    await fresh();
    const session = await openForm(browser, `${nginx.origin}/appform.html`);
    const cut = await cutNetwork(browser, session);
    await endRun(session);
    await send(session);
    await waitForStanding(session, /^Your application is waiting to be sent \(no connection\)/);
    await session.page.click('#status-line button');  // Start again: the page loads anew, from the worker's cache
    await session.waitFor((s) => s !== null && s.waiting && modelRowText(s.model, 1) === 'Press Enter', 'appform again');
    await waitForStanding(session, /^Your application is waiting to be sent \(no connection\)/);
    await endRun(session);
    await send(session);
    await waitForStanding(session, /^2 applications are waiting to be sent \(no connection\): they go by themselves as soon as they can\.$/m);
    await session.page.reload();
    await session.waitFor((s) => s !== null && s.waiting, 'appform after the reload');
    await waitForStanding(session, /^2 applications are waiting to be sent/);
    assert.deepEqual(dropFiles(nginx.drop), []);

    await cut.restore();
    const text = await waitForStanding(session, /^Sent .*\.\nSent .*\.$/);
    const files = await dropHolds(nginx.drop, 2);
    for (const file of files) assert.ok(text.includes(`(reference ${file.slice(0, 8)})`), text);
  });

  test('the page closed while waiting, then the worker\'s sync: the file arrives', async () => {
    await fresh();
    const session = await openForm(browser, `${nginx.origin}/appform.html`);
    const cut = await cutNetwork(browser, session);
    await endRun(session);
    await send(session);
    await waitForStanding(session, /waiting to be sent \(no connection\)/);

    const sync = await workerSync(browser, nginx.origin);
    await session.close();
    await pause(1000);
    assert.deepEqual(dropFiles(nginx.drop), [], 'nothing went while the network was cut');

    await cut.restore();
    await sync.fire();
    await dropHolds(nginx.drop, 1);

    const reopened = await PageSession.open(browser, `${nginx.origin}/appform.html`);
    await waitForStanding(reopened, /^Sent to the publisher on .+ \(reference [0-9a-f]{8}\)\.$/);
    assert.deepEqual((await kept(reopened)).map((record) => record.fields.join()), ['id,sentAt,state']);
  });

  test('nginx stopped while the applicant sends: waiting; started again, the file arrives once with nothing done', async () => {
    await fresh();
    const session = await openForm(browser, `${nginx.origin}/appform.html`);
    await endRun(session);
    await nginx.stop();
    await send(session);
    await waitForStanding(session, /^Your application is waiting to be sent \(no answer from the site\)/);
    await nginx.start();
    await waitForStanding(session, /^Sent to the publisher/, 15000);
    await dropHolds(nginx.drop, 1);
  });

  test('closed while nginx was down and the reader\'s page opened later: it sends what waits as it opens', async () => {
    await fresh();
    const session = await openForm(browser, `${nginx.origin}/appform.html`);
    await endRun(session);
    await nginx.stop();
    await send(session);
    await waitForStanding(session, /waiting to be sent \(no answer from the site\)/);
    await session.close();
    await nginx.start();
    await PageSession.open(browser, `${nginx.origin}/`);
    await dropHolds(nginx.drop, 1, 4000);  // sooner than any pause would have ended
  });
});

// A caller past the drop's rate: PUTs of other applications from node
// until nginx answers 429.
function putApplication(nginx, id) {
  return new Promise((resolve, reject) => {
    const request = https.request(`${nginx.origin}/applications/${id}.app`,
                                  { method: 'PUT', ca: fs.readFileSync(nginx.caFile) }, (response) => {
      response.resume();
      response.on('end', () => resolve(response.statusCode));
    });
    request.on('error', reject);
    request.end('x\r\n');
  });
}

describe('past the drop\'s rate', { skip: nginxSkipReason() ?? false }, () => {
  test('the page says later, keeps the file, and sends it by itself once the rate allows', async () => {
    const nginx = await startNginxSite({ site: kSite });
    const browser = await launchBrowser({ extraArgs: nginx.chromiumArgs });
    try {
      const session = await openForm(browser, `${nginx.origin}/appform.html`);
      await endRun(session);
      let status = 0;
      for (let i = 0; i < 100 && status !== 429; ++i) status = await putApplication(nginx, i.toString(16).padStart(32, '0'));
      assert.equal(status, 429, 'the rate was reached');
      const before = dropFiles(nginx.drop).length;
      await send(session);
      await waitForStanding(session, /^Your application goes later: too many applications from this address just now\. It is tried again by itself\.$/);
      const waiting = await kept(session);
      assert.equal(waiting[0].state, 'later');
      assert.notEqual(waiting[0].bytes, null, 'the file is kept');
      await waitForStanding(session, /^Sent to the publisher/, 20000);
      await dropHolds(nginx.drop, before + 1);
    } finally {
      await browser.close();
      await nginx.close();
    }
  });
});

describe('appform sends to the tests\' own host', () => {
  let browser = null;
  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await browser?.close();
  });

  // A host of its own (an origin of its own: nothing kept from another
  // case) whose drop answers `answer`, or stores the file when null.
  async function hostAnswering(answer) {
    const drop = scratchFolder('kelvo-drop');
    const host = await startStaticServer(kSite, { drop });
    host.dropAnswer = answer;
    return { host, drop };
  }

  const answers = [
    { status: 413, says: /^Your application was refused: it is too large for this site\. Download it and send it another way\.$/, tried: 'once' },
    { status: 404, says: /^Your application was refused: this site takes no applications\. Download it and send it another way\.$/, tried: 'once' },
    { status: 405, says: /was refused: this site takes no applications/, tried: 'once' },
    { status: 501, says: /was refused: this site takes no applications/, tried: 'once' },
    { status: 403, says: /^Your application is waiting to be sent \(the site turned it away for now\): it goes by itself as soon as it can\.$/, tried: 'again' },
    { status: 500, says: /waiting to be sent \(the site's server failed, 500\)/, tried: 'again' },
    { status: 503, says: /waiting to be sent \(the site's server failed, 503\)/, tried: 'again' },
    { status: 429, says: /^Your application goes later: too many applications from this address just now/, tried: 'again' },
    { status: 200, says: /waiting to be sent \(the site answered 200\)/, tried: 'again' },
  ];
  test('each answer in words; refusals are not tried again, the rest are, and the file stays until confirmed', async () => {
    // One page after another (a page behind others draws nothing, and a
    // click waits for it to), then all of them past the first pause of 5 s.
    const cases = [];
    for (const c of answers) {
      const { host, drop } = await hostAnswering(c.status);
      const session = await openForm(browser, `${host.url}appform.html`);
      await endRun(session);
      await send(session);
      await waitForStanding(session, c.says);
      cases.push(Object.assign({ host, drop, session }, c));
    }
    await pause(6500);
    for (const c of cases) {
      const tries = c.host.dropRequests.length;
      assert.ok(c.tried === 'once' ? tries === 1 : tries >= 2, `${c.status}: ${tries} tries`);
      const records = await kept(c.session);
      assert.equal(records.length, 1);
      assert.notEqual(records[0].bytes, null, `${c.status}: the file is kept`);
      assert.deepEqual(dropFiles(c.drop), []);
      assert.ok((await c.session.statusLine()).download !== null, `${c.status}: Download is still offered`);
      await c.session.close();
      await c.host.close();
    }
  });

  test('the request: PUT of the file\'s bytes to applications/<id>.app beside the page, no cookie, no referrer', async () => {
    const { host, drop } = await hostAnswering(null);
    const session = await openForm(browser, `${host.url}appform.html?dial=416-555-0199`);
    await session.page.evaluate(() => {
      document.cookie = 'visitor=someone; path=/';
    });
    await endRun(session, ['', ...kSomeAnswers]);
    const downloaded = await session.download('#written-file', 'Zendrath.app');
    await send(session);
    await waitForStanding(session, /^Sent to the publisher/);
    assert.equal(host.dropRequests.length, 1);
    const [request] = host.dropRequests;
    assert.match(request.path, /^\/applications\/[0-9a-f]{32}\.app$/);
    assert.equal(request.body.toString('hex'), downloaded.toString('hex'));
    assert.equal(request.headers['content-length'], String(downloaded.length));
    // Only what every request from this browser carries: no cookie, no
    // referrer, no type, no cache directives, nothing of the page's own.
    const everyRequest = ['host', 'connection', 'content-length', 'user-agent', 'accept', 'accept-encoding',
      'accept-language', 'origin', 'sec-fetch-site', 'sec-fetch-mode', 'sec-fetch-dest', 'sec-ch-ua',
      'sec-ch-ua-mobile', 'sec-ch-ua-platform'];
    assert.deepEqual(Object.keys(request.headers).filter((name) => !everyRequest.includes(name)), []);
    assert.deepEqual(dropFiles(drop), [request.path.split('/').pop()]);
    await session.close();
    await host.close();
  });

  test('refused, then the page reloaded: it still says so and offers the file for download', async () => {
    const { host } = await hostAnswering(404);
    const session = await openForm(browser, `${host.url}appform.html`);
    await endRun(session);
    const file = await session.download('#written-file', 'Zendrath.app');
    await send(session);
    await waitForStanding(session, /was refused: this site takes no applications/);
    await session.page.reload();
    await session.waitFor((s) => s !== null && s.waiting, 'appform after the reload');
    await waitForStanding(session, /^Your application was refused: this site takes no applications\. Download it and send it another way\.\nDownload Zendrath\.app \(reference [0-9a-f]{8}\)/);
    assert.deepEqual(await session.download('#applications a', 'Zendrath.app'), file);
    assert.equal(host.dropRequests.length, 1, 'not sent again on opening');
    await session.close();
    await host.close();
  });

  test('a browser that will not keep the application as the run ends says so, offers no Send, and sends nothing it could lose', async () => {
    const { host } = await hostAnswering(null);
    const session = await openForm(browser, `${host.url}appform.html`);
    await session.page.evaluate(() => {
      IDBObjectStore.prototype.put = () => {
        throw new DOMException('the disk is full', 'QuotaExceededError');
      };
    });
    await endRun(session);
    await waitForStanding(session, /^This browser would not keep the application, so it cannot be sent from this page\. Download it and send it another way\.$/);
    assert.equal(await session.page.$('#send-application'), null, 'no Send');
    assert.equal((await session.statusLine()).download, 'Zendrath.app', 'Download is still offered');
    await pause(500);
    assert.equal(host.dropRequests.length, 0);
    await session.close();
    await host.close();
  });

  test('two runs not sent, then a reload: counted, each with its own Send and Download; Tab reaches the first Send, Enter sends that one alone', async () => {
    const { host, drop } = await hostAnswering(null);
    const session = await openForm(browser, `${host.url}appform.html`);
    await endRun(session);
    await keptOnce(session);
    await session.page.click('#status-line button');  // Start again
    await session.waitFor((s) => s !== null && s.waiting && modelRowText(s.model, 1) === 'Press Enter', 'appform again');
    await waitForStanding(session, kNotSentYet);
    await endRun(session, ['', 'someone else', ...Array(22).fill('')]);
    const records = await keptOnce(session, 2);
    await session.page.reload();
    await session.waitFor((s) => s !== null && s.waiting, 'appform after the reload');
    const text = await waitForStanding(session, /^2 applications are not sent yet\.\n/);
    const listed = text.split('\n').slice(1);
    assert.equal(listed.length, 2, text);
    for (const line of listed) assert.match(line, /^Application of .+ \(reference [0-9a-f]{8}\): Send to the publisher Download Zendrath\.app$/);
    assert.deepEqual(records.map((record) => record.id.slice(0, 8)).sort(),
                     listed.map((line) => line.match(/reference ([0-9a-f]{8})/)[1]).sort());
    const first = records.find((record) => record.id.startsWith(listed[0].match(/reference ([0-9a-f]{8})/)[1]));

    await session.press('Tab');
    assert.equal(await session.page.evaluate(() => document.activeElement.textContent), 'Send to the publisher');
    await session.press('Enter');
    const after = await waitForStanding(session, /^Your application of .+ is not sent yet\. .*\nSent to the publisher on .+\.$/);
    assert.ok(after.includes(`Sent to the publisher on`) && after.endsWith(`(reference ${first.id.slice(0, 8)}).`), after);
    assert.deepEqual(dropFiles(drop), [`${first.id}.app`]);
    assert.equal(host.dropRequests[0].body.toString('hex'), first.bytes);
    const focused = await session.page.evaluate(() => {
      const offer = document.activeElement;
      return `${offer.textContent}, for ${document.getElementById(offer.getAttribute('aria-describedby'))?.textContent}`;
    });
    assert.match(focused, /^Send to the publisher, for Your application of .+ is not sent yet\.$/, 'the focus goes on to the other\'s Send');
    assert.ok(!focused.includes(first.id.slice(0, 8)), focused);
    await pause(500);
    assert.equal(host.dropRequests.length, 1, 'the other is not sent');
    await session.close();
    await host.close();
  });

  test('Send and Download by keyboard and for a screen reader: Tab from Start again reaches Send, Enter sends', async () => {
    const { host } = await hostAnswering(null);
    const session = await openForm(browser, `${host.url}appform.html`);
    await endRun(session);
    const focused = () => session.page.evaluate(() => document.activeElement.id || document.activeElement.textContent);
    assert.equal(await focused(), 'Start again');
    await session.press('Tab');
    assert.equal(await focused(), 'send-application');
    const tree = await session.page.accessibility.snapshot({ interestingOnly: true });
    const named = [];
    const walk = (node) => {
      if (node.role === 'button' || node.role === 'link') named.push(`${node.role}: ${node.name}`);
      for (const child of node.children || []) walk(child);
    };
    walk(tree);
    for (const offer of ['button: Start again', 'button: Send to the publisher', 'link: Download Zendrath.app']) {
      assert.ok(named.includes(offer), `${offer} among ${named.join('; ')}`);
    }
    await session.press('Enter');
    await waitForStanding(session, /^Sent to the publisher/);
    assert.equal(await focused(), 'written-file', 'the focus goes on to Download');
    const live = await session.page.evaluate(() => document.getElementById('applications').getAttribute('role'));
    assert.equal(live, 'status', 'a screen reader hears the new state');
    await session.close();
    await host.close();
  });

  // The screen's box, and the boxes of the offers in `where` under it, in
  // CSS pixels.
  const boxes = (session, where = '#status-line') => session.page.evaluate((where) => {
    const box = (element) => {
      const { width, height } = element.getBoundingClientRect();
      return { width, height };
    };
    return {
      screen: box(document.getElementById('screen')),
      offers: Array.from(document.querySelectorAll(`${where} button, ${where} a`))
        .map((element) => Object.assign({ name: element.textContent }, box(element))),
    };
  }, where);
  for (const device of [kPhonePortrait, kPhoneLandscape]) {
    test(`on a phone ${device.width} x ${device.height}: every offer at least 44 x 44, the screen as large as while the form ran, turned or not`, async () => {
      const { host } = await hostAnswering(null);
      const session = await openForm(browser, `${host.url}appform.html`, device);
      const running = await boxes(session);
      await endRun(session);
      const ended = await boxes(session);
      assert.deepEqual(ended.offers.map((offer) => offer.name), ['Start again', 'Send to the publisher', 'Download Zendrath.app']);
      for (const offer of ended.offers) assert.ok(offer.width >= 44 && offer.height >= 44, JSON.stringify(offer));
      assert.deepEqual(ended.screen, running.screen);
      const turned = device === kPhonePortrait ? kPhoneLandscape : kPhonePortrait;
      await emulate(session.page, turned);
      await emulate(session.page, device);
      await pause(200);
      assert.deepEqual((await boxes(session)).screen, running.screen, 'turned and back');

      // Reloaded before Send: the offers listed for it, finger-sized too.
      await session.page.reload();
      await session.waitFor((s) => s !== null && s.waiting, 'appform after the reload');
      await waitForStanding(session, kNotSentYet);
      const listed = await boxes(session, '#applications');
      assert.deepEqual(listed.offers.map((offer) => offer.name), ['Send to the publisher', 'Download Zendrath.app']);
      for (const offer of listed.offers) assert.ok(offer.width >= 44 && offer.height >= 44, JSON.stringify(offer));
      assert.deepEqual(listed.screen, running.screen);
      await session.close();
      await host.close();
    });
  }

});
