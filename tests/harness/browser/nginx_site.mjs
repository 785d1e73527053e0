// A private nginx on loopback running the shipped server blocks
// (serve/nginx-kelvo.conf) with only the lines a publisher changes swapped:
// the listen ports (free ones on 127.0.0.1 and ::1), the site's folder, the
// drop's folder, and the certificate and key (a self-signed one made here
// with openssl for 127.0.0.1, ::1 and localhost).
//
// It owns a scratch prefix: the main configuration (Debian's nginx.conf's
// settings, with the pid file, logs and temporary folders moved into the
// prefix), the certificate, the access log (one line per request: method,
// URI as sent, status, bytes sent, protocol, what the browser fetched it
// as (its Sec-Fetch-Dest, "-" for a client that sends none) and when the
// answer was done, in seconds since 1970 to the millisecond) and, unless
// given one, the drop's folder (accessLog and errorLog name the logs). nginx runs as the current user (as root: its workers too,
// so that the tests read what they write, as the current user does
// otherwise). stop() ends it and keeps its ports for start(); close() also
// removes the prefix. A test process that ends first (a test failed before
// its close) ends nginx as it exits.
//
// `callerHeader` (tests of the limits only): nginx takes the caller's
// address from that request header when the request comes from loopback,
// so that a test can send as IPv6 callers the machine has no address for.
import { execFileSync, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

import { kRepository, scratchFolder } from './browser_session.mjs';

const kShippedBlocks = path.join(kRepository, 'serve/nginx-kelvo.conf');
const kNginx = ['/usr/sbin/nginx', '/usr/local/sbin/nginx', '/usr/bin/nginx'].find((file) => fs.existsSync(file));
const kStartSeconds = 10;

function hasProgram(name) {
  try {
    execFileSync(name, ['version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
}

// Why nginx cannot run here, or null.
export function nginxSkipReason() {
  if (kNginx === undefined) return 'nginx is not installed (tools/install-deps.sh test)';
  if (!hasProgram('openssl')) return 'openssl is not installed (tools/install-deps.sh test)';
  return null;
}

const hasIpv6Loopback = () => {
  try {
    return /^0{31}1 /m.test(fs.readFileSync('/proc/net/if_inet6', 'utf8'));
  } catch {
    return false;
  }
};

// Ports free on 127.0.0.1 now: bound together, so they differ, then released.
async function freePorts(count) {
  const servers = [];
  for (let i = 0; i < count; ++i) {
    const server = net.createServer();
    await new Promise((resolve, reject) => server.once('error', reject).listen(0, '127.0.0.1', resolve));
    servers.push(server);
  }
  const ports = servers.map((server) => server.address().port);
  await Promise.all(servers.map((server) => new Promise((resolve) => server.close(resolve))));
  return ports;
}

// The shipped blocks with the publisher's lines swapped; each must be found
// exactly once, so a changed shipped file fails here rather than testing
// something else.
function swappedBlocks({ httpsPort, httpPort, site, drop, certificate, key }) {
  const ipv6 = hasIpv6Loopback();
  const swaps = [
    [/^(\s*)listen 443 (.*)$/, (indent, rest) => `${indent}listen 127.0.0.1:${httpsPort} ${rest}`],
    [/^(\s*)listen \[::\]:443 (.*)$/, (indent, rest) => (ipv6 ? `${indent}listen [::1]:${httpsPort} ${rest}`
      : `${indent}# (no IPv6 loopback on this machine)`)],
    [/^(\s*)listen 80;$/, (indent) => `${indent}listen 127.0.0.1:${httpPort};`],
    [/^(\s*)listen \[::\]:80;$/, (indent) => (ipv6 ? `${indent}listen [::1]:${httpPort};`
      : `${indent}# (no IPv6 loopback on this machine)`)],
    [/^(\s*)ssl_certificate \S+;$/, (indent) => `${indent}ssl_certificate "${certificate}";`],
    [/^(\s*)ssl_certificate_key \S+;$/, (indent) => `${indent}ssl_certificate_key "${key}";`],
    [/^(\s*)root \S+;$/, (indent) => `${indent}root "${site}";`],
    [/^(\s*)alias \S+\/(\$kelvo_id\.app);$/, (indent, name) => `${indent}alias "${drop}/${name}";`],
  ];
  const lines = fs.readFileSync(kShippedBlocks, 'utf8').split('\n');
  for (const [pattern, replace] of swaps) {
    const found = lines.flatMap((line, at) => (pattern.test(line) ? [at] : []));
    if (found.length !== 1) throw new Error(`${kShippedBlocks}: ${found.length} lines match ${pattern}, not one`);
    const match = pattern.exec(lines[found[0]]);
    lines[found[0]] = replace(...match.slice(1));
  }
  return lines.join('\n');
}

// The main configuration: Debian's nginx.conf's settings, with every path
// the prefix's.
function mainConfiguration(prefix, { callerHeader }) {
  const temp = (name) => `${name}_temp_path "${prefix}/temp/${name}";`;
  return [
    ...(process.getuid() === 0 ? ['user root root;'] : []),
    'daemon off;',
    'worker_processes 1;',
    `pid "${prefix}/nginx.pid";`,
    `error_log "${prefix}/error.log";`,
    'events { worker_connections 768; }',
    'http {',
    '  sendfile on;',
    '  tcp_nopush on;',
    '  types_hash_max_size 2048;',
    ...(fs.existsSync('/etc/nginx/mime.types') ? ['  include /etc/nginx/mime.types;'] : []),
    '  default_type application/octet-stream;',
    '  ssl_protocols TLSv1.2 TLSv1.3;',
    '  ssl_prefer_server_ciphers on;',
    '  log_format visits "$request_method $request_uri $status $bytes_sent $server_protocol $http_sec_fetch_dest $msec";',
    `  access_log "${prefix}/access.log" visits;`,
    '  gzip on;',
    ...['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map((name) => `  ${temp(name)}`),
    ...(callerHeader ? ['  set_real_ip_from 127.0.0.0/8;', '  set_real_ip_from ::1;', `  real_ip_header ${callerHeader};`] : []),
    `  include "${prefix}/kelvo002.conf";`,
    '}',
    '',
  ].join('\n');
}

// A self-signed certificate for the loopback names, and the base64 SHA-256
// of its public key, which Chromium is told to trust.
function makeCertificate(prefix) {
  const certificate = path.join(prefix, 'certificate.pem');
  const key = path.join(prefix, 'key.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', key, '-out', certificate, '-days', '2', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost'], { stdio: 'pipe' });
  const publicKey = new crypto.X509Certificate(fs.readFileSync(certificate)).publicKey.export({ type: 'spki', format: 'der' });
  return { certificate, key, spki: crypto.createHash('sha256').update(publicKey).digest('base64') };
}

function acceptsConnections(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

const running = new Set();
process.on('exit', () => {
  for (const child of running) child.kill('SIGTERM');
});

export async function startNginxSite({ site, drop = null, callerHeader = null }) {
  const skip = nginxSkipReason();
  if (skip !== null) throw new Error(skip);
  const prefix = scratchFolder('kelvo-nginx');
  const dropFolder = drop === null ? path.join(prefix, 'applications') : path.resolve(drop);
  fs.mkdirSync(dropFolder, { recursive: true, mode: 0o700 });
  fs.mkdirSync(path.join(prefix, 'temp'));
  const { certificate, key, spki } = makeCertificate(prefix);
  const configuration = path.join(prefix, 'nginx.conf');
  fs.writeFileSync(configuration, mainConfiguration(prefix, { callerHeader }));

  let child = null;
  let httpsPort = 0;
  let httpPort = 0;
  const errorLog = path.join(prefix, 'error.log');

  // Starts nginx and waits until it takes connections; null when it did not
  // come up, with what it said.
  async function launch() {
    // What it says goes to a file, and the test process does not wait for
    // it: a test that fails leaves nginx to the exit handler above.
    const saidFile = path.join(prefix, 'nginx.stderr');
    const said = fs.openSync(saidFile, 'w');
    const started = spawn(kNginx, ['-p', prefix, '-c', configuration, '-e', errorLog], { stdio: ['ignore', 'ignore', said] });
    fs.closeSync(said);
    started.unref();
    const exited = new Promise((resolve) => started.once('exit', (code, signal) => resolve({ code, signal })));
    running.add(started);
    const end = Date.now() + kStartSeconds * 1000;
    let ended = null;
    exited.then((how) => { ended = how; });
    while (ended === null && Date.now() < end) {
      if (await acceptsConnections(httpsPort) && await acceptsConnections(httpPort)) break;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    if (ended === null && Date.now() < end) {
      started.exited = exited;
      return { child: started };
    }
    running.delete(started);
    started.ref();
    if (ended === null) started.kill('SIGKILL');
    await exited;
    return { child: null, said: fs.readFileSync(saidFile, 'utf8') };
  }

  async function start() {
    if (child !== null) return;
    const { child: started, said } = await launch();
    if (started === null) throw new Error(`nginx did not start on ports ${httpsPort} and ${httpPort}: ${said}`);
    child = started;
  }

  // Free ports, tried again when another program took one meanwhile.
  for (let attempt = 1; child === null; ++attempt) {
    [httpsPort, httpPort] = await freePorts(2);
    fs.writeFileSync(path.join(prefix, 'kelvo002.conf'),
                     swappedBlocks({ httpsPort, httpPort, site: path.resolve(site), drop: dropFolder, certificate, key }));
    const { child: started, said } = await launch();
    if (started !== null) {
      child = started;
    } else if (attempt === 3 || !/Address already in use/.test(said)) {
      fs.rmSync(prefix, { recursive: true, force: true });
      throw new Error(`nginx did not start: ${said}`);
    }
  }

  async function stop() {
    if (child === null) return;
    const stopping = child;
    child = null;
    stopping.ref();  // waited for now
    stopping.kill('SIGTERM');
    await stopping.exited;
    running.delete(stopping);
  }

  return {
    origin: `https://127.0.0.1:${httpsPort}`,
    httpOrigin: `http://127.0.0.1:${httpPort}`,
    drop: dropFolder,
    caFile: certificate,
    chromiumArgs: [`--ignore-certificate-errors-spki-list=${spki}`],
    accessLog: path.join(prefix, 'access.log'),
    errorLog,
    stop,
    start,
    async close() {
      await stop();
      fs.rmSync(prefix, { recursive: true, force: true });
    },
  };
}
