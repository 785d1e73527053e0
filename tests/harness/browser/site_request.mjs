// Requests to a private nginx site (nginx_site.mjs) as a client that sends
// exactly what it is given: the path goes out byte for byte (no URL parsing,
// which would resolve "..", %2e%2e and the like before nginx saw them), each
// request on a connection of its own from `localAddress`, trusting only the
// site's own certificate.
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';

// Sends one request to `origin` (by default the site's HTTPS one); resolves
// to { status, headers, body } once the answer is read whole. `held`: the body is sent only once `held` resolves, after
// nginx has asked for it ("Expect: 100-continue"), so that a caller can
// keep a request in progress at nginx; `asked` (a function) is called then.
export function siteRequest(server, { method = 'GET', path = '/', body = null, headers = {}, localAddress = '127.0.0.1',
  origin = server.origin, held = null, asked = () => {} } = {}) {
  const url = new URL(origin);
  const client = url.protocol === 'https:' ? https : http;
  return new Promise((resolve, reject) => {
    const request = client.request({
      host: url.hostname,
      port: url.port,
      method,
      path,
      localAddress,
      ca: fs.readFileSync(server.caFile),
      agent: false,
      headers: {
        ...(body === null ? {} : { 'Content-Length': Buffer.byteLength(body) }),
        ...(held === null ? {} : { Expect: '100-continue' }),
        ...headers,
      },
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => {
        if (!request.writableEnded) request.destroy();  // answered before its body was asked for
        resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) });
      });
      response.on('error', reject);
    });
    request.on('error', reject);
    if (held === null) {
      request.end(body === null ? undefined : body);
    } else {
      request.on('continue', () => {
        asked();
        held.then(() => request.end(body));
      });
    }
  });
}
