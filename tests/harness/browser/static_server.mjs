// A static web host for the browser tests: serves one folder over HTTP on a
// free local port, gzip-compressed when the browser accepts it, with an
// entity tag for each file's contents, so that asking again for a file
// the browser has costs a "304 Not Modified" (as a publisher's host or
// content network would send the site). Names listed in `missing` answer
// 404, as from a host that lacks them. The answers for names listed in
// `held` wait until the test releases them (`release(name)`; `holding(name)`
// says whether one waits), as from a slow link. It counts the bytes of
// every answer's body by path, for the benchmark.
//
// With `drop` (a folder) it also takes applications as the shipped nginx
// block does: a PUT of /applications/<32 hex digits>.app is stored there
// (201; 204 when that name is there already, its file left as it was), a
// body over 2,944 bytes is 413, any other method there 405, any other name
// 404. Unlike nginx, it answers every PUT with `dropAnswer` instead, when a
// test sets that on the returned object (a site that is down, full, or
// takes no applications), and lists each PUT in `dropRequests` (its path,
// headers and body).
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.css': 'text/css',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
};

const kLargestApplication = 2944;

function takeApplication(drop, request, response, host) {
  const name = /^\/applications\/([0-9a-f]{32})\.app$/.exec(new URL(request.url, 'http://host').pathname);
  const answer = (status) => {
    response.writeHead(status, { 'Content-Type': 'text/plain' });
    response.end();
  };
  if (name === null) return answer(404);
  if (request.method !== 'PUT') return answer(405);
  const parts = [];
  let size = 0;
  request.on('data', (part) => {
    size += part.length;
    if (size <= kLargestApplication) parts.push(part);
  });
  request.on('end', () => {
    const body = Buffer.concat(parts);
    host.dropRequests.push({ path: request.url, headers: request.headers, body });
    if (host.dropAnswer !== null) return answer(host.dropAnswer);
    if (size > kLargestApplication) return answer(413);
    const file = path.join(drop, `${name[1]}.app`);
    if (fs.existsSync(file)) return answer(204);
    fs.writeFileSync(file, body, { mode: 0o600 });
    return answer(201);
  });
  return undefined;
}

export async function startStaticServer(given, { missing = [], drop = null, held = [] } = {}) {
  const folder = path.resolve(given);
  const host = { dropAnswer: null, dropRequests: [] };
  const waiting = new Map(held.map((name) => [name, []]));  // name -> answers waiting for its release
  const server = http.createServer((request, response) => {
    if (drop !== null && request.url.startsWith('/applications/')) {
      takeApplication(drop, request, response, host);
      return;
    }
    const name = decodeURIComponent(new URL(request.url, 'http://host').pathname).replace(/^\/+/, '') || 'index.html';
    if (waiting.has(name)) {
      waiting.get(name).push(() => answer(name, request, response));
      return;
    }
    answer(name, request, response);
  });
  function answer(name, request, response) {
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || missing.includes(name) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    const body = fs.readFileSync(file);
    const tag = `"${crypto.createHash('sha256').update(body).digest('hex').slice(0, 32)}"`;
    const headers = {
      'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-cache',
      ETag: tag,
    };
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers);
      response.end();
      return;
    }
    let sent = body;
    if (/\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      headers['Content-Encoding'] = 'gzip';
      sent = zlib.gzipSync(body, { level: 9 });
    }
    response.writeHead(200, headers);
    response.end(sent);
    bytesSent.set(`/${name}`, (bytesSent.get(`/${name}`) || 0) + sent.length);
  }
  const bytesSent = new Map();
  // Connections the browser keeps open would hold up close().
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return Object.assign(host, {
    url: `http://127.0.0.1:${server.address().port}/`,
    bytesSent,
    holding: (name) => (waiting.get(name) || []).length > 0,
    release(name) {
      const answers = waiting.get(name);
      waiting.delete(name);
      for (const send of answers) send();
    },
    close: () => new Promise((resolve) => {
      server.close(resolve);
      for (const socket of sockets) socket.destroy();
    }),
  });
}
