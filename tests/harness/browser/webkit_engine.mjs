// WebKit: WebKitGTK's MiniBrowser on a private X server (Xvfb), driven by
// WebKitWebDriver through the `webdriver` client (classic WebDriver, which
// is all that driver speaks). The browser runs with a home folder of its
// own, whose desktop settings name its downloads folder; a download lands
// there unasked, where a test reads the file as the user would find it.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';

import { scratchFolder } from './browser_session.mjs';
import { EnginePage } from './engine_page.mjs';

const kDriver = process.env.KELVO_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const kMiniBrowser = process.env.KELVO_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const kXvfb = '/usr/bin/Xvfb';
const kStartTimeout = 15000;

// Why the engine cannot run here, or null.
export function webkitMissing() {
  if (!fs.existsSync(kDriver) || !fs.existsSync(kMiniBrowser)) return `no ${kDriver} or ${kMiniBrowser} (Debian's webkit2gtk-driver)`;
  if (!fs.existsSync(kXvfb)) return `no ${kXvfb} (Debian's xvfb)`;
  return null;
}

// The W3C WebDriver values of the keys the tests name; a character is its own.
const kKeyValues = {
  Enter: '\uE007', Escape: '\uE00C', Backspace: '\uE003', Tab: '\uE004', ArrowUp: '\uE013', ArrowDown: '\uE015',
  ArrowLeft: '\uE012', ArrowRight: '\uE014',
};

// A child process's end, or its failure to start, as a promise that rejects.
function ended(child, name) {
  return new Promise((_, reject) => {
    child.on('error', (error) => reject(new Error(`${name} could not start: ${error.message}`)));
    child.on('exit', (code, signal) => reject(new Error(`${name} ended (${signal || `exit code ${code}`})`)));
  });
}

function within(promise, milliseconds, what) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took over ${milliseconds} ms`)), milliseconds);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Xvfb on a display it picks itself (-displayfd), so none in use is taken.
async function startXvfb(log) {
  const server = spawn(kXvfb, ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       { stdio: ['ignore', log, log, 'pipe'], detached: true });
  const number = new Promise((resolve) => {
    let text = '';
    server.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.endsWith('\n')) resolve(text.trim());
    });
  });
  const display = await within(Promise.race([number, ended(server, 'Xvfb')]), kStartTimeout, 'Xvfb\'s start');
  return { server, display: `:${display}` };
}

// Each child leads a process group of its own (spawned detached), so what
// it starts can be stopped with it.
const groupAlive = (child) => {
  try {
    process.kill(-child.pid, 0);
    return true;
  } catch {
    return false;
  }
};

async function stopGroup(child) {
  const signal = (name) => {
    try {
      process.kill(-child.pid, name);
    } catch {
      // gone already
    }
  };
  signal('SIGTERM');
  for (const deadline = Date.now() + kStartTimeout; groupAlive(child) && Date.now() < deadline;) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  if (groupAlive(child)) signal('SIGKILL');
}

function freeLoopbackPort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// WebKitWebDriver on a free loopback port, once it answers. Another
// program may take the port between the probe and the driver's start: the
// driver then ends, and is tried again on another.
async function startDriver(display, home, log) {
  for (let attempt = 1; ; ++attempt) {
    try {
      return await startDriverOn(await freeLoopbackPort(), display, home, log);
    } catch (error) {
      if (attempt === 3) throw error;
    }
  }
}

async function startDriverOn(port, display, home, log) {
  const driver = spawn(kDriver, [`--port=${port}`, '--host=127.0.0.1'], {
    stdio: ['ignore', log, log],
    detached: true,
    env: { ...process.env, DISPLAY: display, HOME: home, XDG_CONFIG_HOME: `${home}/.config`, XDG_CACHE_HOME: `${home}/.cache` },
  });
  const answers = (async () => {
    while (driver.exitCode === null && driver.signalCode === null) {
      try {
        const response = await fetch(`http://127.0.0.1:${port}/status`);
        if (response.ok) return;
      } catch {
        // not listening yet
      }
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  })();
  try {
    await within(Promise.race([answers, ended(driver, 'WebKitWebDriver')]), kStartTimeout, 'WebKitWebDriver\'s start');
  } catch (error) {
    await stopGroup(driver);
    throw error;
  }
  return { driver, port };
}

export async function launchWebKit() {
  process.env.WDIO_LOG_LEVEL ??= 'warn';  // the client's own log: only what went wrong
  const { default: WebDriver } = await import('webdriver');
  const home = scratchFolder('kelvo-webkit');
  const downloads = `${home}/Downloads`;
  fs.mkdirSync(downloads);
  fs.mkdirSync(`${home}/.config`);
  fs.writeFileSync(`${home}/.config/user-dirs.dirs`, `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  const logFile = `${home}/engine.log`;
  const log = fs.openSync(logFile, 'a');
  const children = [];
  // The driver first, then the X server, each with every process it started
  // (the browser and its web and GPU processes), each awaited: they may
  // still write into the home folder until they are gone.
  const stop = async () => {
    for (const child of children.reverse()) await stopGroup(child);
  };
  let client;
  try {
    const { server, display } = await startXvfb(log);
    children.push(server);
    const { driver, port } = await startDriver(display, home, log);
    children.push(driver);
    client = await WebDriver.newSession({
      hostname: '127.0.0.1',
      port,
      connectionRetryCount: 0,
      connectionRetryTimeout: 20000,  // each command; a browser that never comes up fails the start
      capabilities: {
        // The driver has no BiDi: the client must not ask for it.
        'wdio:enforceWebDriverClassic': true,
        'webkitgtk:browserOptions': { binary: kMiniBrowser, args: ['--automation'] },
      },
    });
  } catch (error) {
    await stop();
    fs.closeSync(log);
    throw new Error(`${error.message}\n${fs.readFileSync(logFile, 'utf8')}`);
  }
  return {
    downloads,
    async open(url) {
      await client.navigateTo(url);
      return new EnginePage({
        evaluate: (fn, ...args) => client.executeScript(`return (${fn}).apply(null, arguments);`, args),
        async keys(names) {
          const actions = [];
          for (const name of names) {
            const value = kKeyValues[name] ?? name;
            actions.push({ type: 'keyDown', value }, { type: 'keyUp', value });
          }
          await client.performActions([{ type: 'key', id: 'keyboard', actions }]);
          await client.releaseActions();
        },
        async click(selector) {
          const element = await client.findElement('css selector', selector);
          await client.elementClick(Object.values(element)[0]);
        },
        close: async () => {},  // the session's one window: the next page replaces this one
      });
    },
    async close() {
      try {
        await client.deleteSession();
      } finally {
        await stop();
        fs.closeSync(log);
        fs.rmSync(home, { recursive: true, force: true, maxRetries: 5 });
      }
    },
  };
}
