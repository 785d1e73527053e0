// The drop of the shipped nginx block (serve/nginx-kelvo.conf) on a private
// nginx: what it stores, and how, from a PUT of an application; everything
// else it refuses (reading back, listing, deleting, other names and paths,
// a body over the largest application); its limits per caller address,
// IPv4 whole and IPv6 by /64; the access log that never names it; and plain
// HTTP sent to HTTPS.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { kSite, siteCopy } from '../harness/browser/browser_session.mjs';
import { nginxSkipReason, startNginxSite } from '../harness/browser/nginx_site.mjs';
import { siteRequest } from '../harness/browser/site_request.mjs';

const kLargest = 23 * 128;  // 23 answers of at most 126 bytes, each with its CR LF
const newId = () => crypto.randomBytes(16).toString('hex');
const put = (server, id, body, options = {}) => siteRequest(server, { method: 'PUT', path: `/applications/${id}.app`, body, ...options });

// Every name in a folder (the drop and the site have no folders inside),
// with its bytes, or "folder".
function contents(folder) {
  const found = {};
  for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
    found[entry.name] = entry.isDirectory() ? 'folder' : fs.readFileSync(path.join(folder, entry.name)).toString('hex');
  }
  return found;
}

describe('the drop behind nginx', { skip: nginxSkipReason() ?? false }, () => {
  let server;
  let site;
  before(async () => {
    site = siteCopy();
    server = await startNginxSite({ site });
  });
  after(async () => {
    await server?.close();
    if (site) fs.rmSync(site, { recursive: true, force: true });
  });

  test('a PUT stores the body byte for byte, readable by its owner alone, up to the largest application; one byte more is 413', async () => {
    const cases = [
      { what: 'every byte value', body: Buffer.from(Array.from({ length: 256 }, (_, i) => i)), status: 201 },
      { what: 'the largest application', body: crypto.randomBytes(kLargest), status: 201 },
      { what: 'one byte more', body: crypto.randomBytes(kLargest + 1), status: 413 },
    ];
    for (const { what, body, status } of cases) {
      const id = newId();
      const answer = await put(server, id, body);
      assert.equal(answer.status, status, what);
      const file = path.join(server.drop, `${id}.app`);
      if (status === 413) {
        assert.ok(!fs.existsSync(file), `${what}: nothing stored`);
        continue;
      }
      assert.equal(fs.readFileSync(file).toString('hex'), body.toString('hex'), what);
      const stat = fs.statSync(file);
      assert.equal(stat.mode & 0o777, 0o600, `${what}: owner-only`);
      assert.equal(stat.uid, process.getuid(), `${what}: nginx's worker owns it`);
    }
  });

  test('the same id again answers 204 and leaves the stored file as it was', async () => {
    const id = newId();
    const first = Buffer.from('ZED\r\n');
    assert.equal((await put(server, id, first)).status, 201);
    assert.equal((await put(server, id, first)).status, 204, 'a retry');
    assert.equal((await put(server, id, Buffer.from('SOMETHING ELSE\r\n'))).status, 204, 'other bytes');
    assert.equal(fs.readFileSync(path.join(server.drop, `${id}.app`)).toString(), first.toString());
  });

  test('no reading back, listing, deleting, other method, or name outside the pattern or the folder; none of it logged', async () => {
    const stored = newId();
    const body = Buffer.from('STORED\r\n');
    assert.equal((await put(server, stored, body)).status, 201);
    const drop = contents(server.drop);
    const siteBefore = contents(site);
    const logBefore = fs.statSync(server.accessLog).size;
    const id = newId();
    // `outside`: nginx resolves the path to one outside the folder, the
    // site's (which takes no PUT), or above the site (a bad request, logged
    // as `logged` says): such a request is not the drop's, and it is logged.
    const refusals = [
      { what: 'reading an application back', method: 'GET', path: `/applications/${stored}.app`, status: 405 },
      { what: 'its headers', method: 'HEAD', path: `/applications/${stored}.app`, status: 405 },
      { what: 'deleting it', method: 'DELETE', path: `/applications/${stored}.app`, status: 405 },
      { what: 'POST', method: 'POST', path: `/applications/${id}.app`, body: 'x', status: 405 },
      { what: 'WebDAV\'s MKCOL', method: 'MKCOL', path: `/applications/${id}.app`, status: 405 },
      { what: 'WebDAV\'s COPY', method: 'COPY', path: `/applications/${stored}.app`, status: 405,
        headers: { Destination: `/applications/${id}.app` } },
      { what: 'WebDAV\'s MOVE', method: 'MOVE', path: `/applications/${stored}.app`, status: 405,
        headers: { Destination: `/applications/${id}.app` } },
      { what: 'the listing', method: 'GET', path: '/applications/', status: 404 },
      { what: 'the listing without its slash', method: 'GET', path: '/applications', status: 404 },
      { what: 'a PUT to the folder', method: 'PUT', path: '/applications/', body: 'x', status: 404 },
      { what: '31 digits', method: 'PUT', path: `/applications/${id.slice(1)}.app`, body: 'x', status: 404 },
      { what: '33 digits', method: 'PUT', path: `/applications/${id}0.app`, body: 'x', status: 404 },
      { what: 'capital digits', method: 'PUT', path: `/applications/${id.toUpperCase()}.app`, body: 'x', status: 404 },
      { what: 'another ending', method: 'PUT', path: `/applications/${id}.txt`, body: 'x', status: 404 },
      { what: 'a longer ending', method: 'PUT', path: `/applications/${id}.app.gz`, body: 'x', status: 404 },
      { what: 'a trailing slash', method: 'PUT', path: `/applications/${id}.app/`, body: 'x', status: 404 },
      { what: 'a folder below', method: 'PUT', path: `/applications/sub/${id}.app`, body: 'x', status: 404 },
      { what: 'a folder made with MKCOL', method: 'MKCOL', path: '/applications/sub/', status: 404 },
      { what: 'up out of the folder', method: 'PUT', path: `/applications/../${id}.app`, body: 'x', status: 405, outside: true },
      { what: 'an encoded slash', method: 'PUT', path: `/applications/..%2F${id}.app`, body: 'x', status: 405, outside: true },
      { what: 'encoded dots', method: 'PUT', path: `/applications/%2e%2e/${id}.app`, body: 'x', status: 405, outside: true },
      { what: 'all of it encoded, above the site', method: 'PUT', path: `/applications/%2e%2e%2f%2e%2e%2f${id}.app`, body: 'x', status: 400,
        outside: true, logged: 'PUT -' },
      { what: 'over the site\'s page', method: 'PUT', path: '/applications/..%2Findex.html', body: 'x', status: 405, outside: true },
      { what: 'an id, then out again', method: 'PUT', path: `/applications/${id}.app%2F..%2F..%2Findex.html`, body: 'x', status: 405, outside: true },
    ];
    for (const refusal of refusals) {
      const answer = await siteRequest(server, refusal);
      assert.equal(answer.status, refusal.status, `${refusal.what}: ${refusal.method} ${refusal.path}`);
      assert.ok(!answer.body.includes(body), `${refusal.what}: the application's bytes are not in the answer`);
    }
    assert.deepEqual(contents(server.drop), drop, 'the drop as it was');
    assert.deepEqual(contents(site), siteBefore, 'the site as it was');
    // nginx writes a line once it has read the unread body to its end, after the answer.
    const expected = refusals.filter((refusal) => refusal.outside)
      .map((refusal) => refusal.logged ?? `${refusal.method} ${refusal.path}`).sort();
    let logged = [];
    for (let i = 0; i < 300 && logged.length < expected.length; ++i) {
      await new Promise((resolve) => setTimeout(resolve, 20));
      logged = fs.readFileSync(server.accessLog, 'utf8').slice(logBefore).split('\n').filter((line) => line !== '')
        .map((line) => line.split(' ').slice(0, 2).join(' '));
    }
    assert.deepEqual(logged.sort(), expected, 'only the requests nginx took out of the folder');
    assert.ok(!fs.readFileSync(server.accessLog, 'utf8').includes(stored), 'the stored application\'s PUT is not logged');
  });

  test('plain HTTP answers with the same address over HTTPS, which sends Strict-Transport-Security', async () => {
    const answer = await siteRequest(server, { origin: server.httpOrigin, path: '/appform.html?dial=416-555-0199' });
    assert.equal(answer.status, 301);
    assert.equal(answer.headers.location, 'https://127.0.0.1/appform.html?dial=416-555-0199');
    const secure = await siteRequest(server, { path: '/appform.html' });
    assert.match(secure.headers['strict-transport-security'], /^max-age=(\d+)$/);
    assert.ok(Number(/\d+/.exec(secure.headers['strict-transport-security'])[0]) >= 365 * 24 * 3600, 'a year at least');
  });
});

describe('the drop\'s limits per caller', { skip: nginxSkipReason() ?? false }, () => {
  // A fresh nginx for each test: the counters start at nought.
  async function fresh(t, options = {}) {
    const server = await startNginxSite({ site: kSite, ...options });
    t.after(() => server.close());
    return server;
  }

  // PUTs one after another until one is refused; returns the statuses and
  // the ids sent.
  async function sendUntilRefused(server, options, most) {
    const statuses = [];
    const ids = [];
    for (let i = 0; i < most && !statuses.includes(429); ++i) {
      ids.push(newId());
      const answer = await put(server, ids.at(-1), Buffer.from('A\r\n'), options);
      statuses.push(answer.status);
      assert.equal(fs.existsSync(path.join(server.drop, `${ids.at(-1)}.app`)), answer.status === 201, `send ${i + 1}: ${answer.status}`);
    }
    return { statuses, ids };
  }

  test('a class behind one address sends 30 at once; past the rate that address gets 429 while 127.0.0.2 still sends', async (t) => {
    const server = await fresh(t);
    const { statuses, ids } = await sendUntilRefused(server, {}, 40);
    assert.ok(statuses.slice(0, 30).every((status) => status === 201), `the first 30: ${statuses}`);
    assert.equal(statuses.at(-1), 429, `refused at last: ${statuses}`);
    assert.ok(statuses.length <= 33, `refused soon after the 31st: ${statuses}`);
    assert.equal((await put(server, ids[0], Buffer.from('A\r\n'))).status, 204, 'a retry of one stored is confirmed');
    assert.equal((await put(server, newId(), Buffer.from('B\r\n'), { localAddress: '127.0.0.2' })).status, 201);
    assert.ok(!fs.readFileSync(server.errorLog, 'utf8').includes('limiting'), 'no applicant\'s address in the error log');
  });

  test('ten sends at once from one address; the eleventh gets 429 while another address still sends', async (t) => {
    const server = await fresh(t);
    let release;
    const held = new Promise((resolve) => { release = resolve; });
    const asked = [];
    const sends = Array.from({ length: 10 }, (_, i) => {
      let ask;
      asked.push(new Promise((resolve) => { ask = resolve; }));
      return put(server, newId(), Buffer.from(`HELD ${i}\r\n`), { held, asked: ask });
    });
    await Promise.all(asked);  // nginx reads each body: all ten in progress
    assert.equal((await put(server, newId(), Buffer.from('C\r\n'))).status, 429);
    assert.equal((await put(server, newId(), Buffer.from('D\r\n'), { localAddress: '127.0.0.2' })).status, 201);
    release();
    assert.deepEqual((await Promise.all(sends)).map((answer) => answer.status), Array(10).fill(201));
    assert.equal((await put(server, newId(), Buffer.from('E\r\n'))).status, 201, 'once they are done');
  });

  test('IPv6 callers count by their /64: another address of it is refused, the next /64 sends', async (t) => {
    const server = await fresh(t, { callerHeader: 'X-Test-Caller' });
    const as = (address) => ({ headers: { 'X-Test-Caller': address } });
    const statuses = [];
    for (let i = 0; i < 40 && !statuses.includes(429); ++i) {
      statuses.push((await put(server, newId(), Buffer.from('F\r\n'), as(`2001:db8:1:2::${(i + 1).toString(16)}`))).status);
    }
    assert.ok(statuses.slice(0, 30).every((status) => status === 201), `the first 30: ${statuses}`);
    assert.equal(statuses.at(-1), 429, `one /64 refused at last: ${statuses}`);
    const others = [
      { address: '2001:db8:1:2:ffff:ffff:ffff:ffff', status: 429, what: 'the same /64' },
      { address: '2001:db8:1:3::1', status: 201, what: 'the next /64' },
      { address: '2001:db9:1:2::1', status: 201, what: 'another network, the same low bits' },
      { address: '192.0.2.1', status: 201, what: 'an IPv4 address' },
    ];
    for (const { address, status, what } of others) {
      assert.equal((await put(server, newId(), Buffer.from('G\r\n'), as(address))).status, status, what);
    }
  });
});
