// The browser tests' harness: headless Chromium (Debian's, driven by
// puppeteer-core) on a page of the built site, served by a local static host.
//
// A PageSession owns one page, opened on a desktop or on an emulated phone
// (the DevTools protocol's device metrics and touch emulation). It reads the
// program's state through the page's snapshot (the screen model in the
// program's memory, the blink phase the canvas has drawn, the text layer's
// rows, the live region), types keys as trusted key events, taps, swipes and
// commits text as a phone's keyboard does, and waits for conditions with a
// time limit, failing with the screen's text instead of hanging. The canvas
// check draws the model itself, from the font atlas file and the VGA
// palette given here, and compares every pixel read back from the canvas;
// the cursor is read off the page where it shows, by its box and colour.
// Nothing of the page's own drawing code is used for either.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import puppeteer from 'puppeteer-core';

import { startStaticServer } from './static_server.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const kRepository = path.resolve(here, '../../..');
export const kSite = process.env.KELVO_SITE || path.join(kRepository, 'build-web/site');
export const kNativeBuild = process.env.KELVO_BUILD || path.join(kRepository, 'build');
export const kTestPrograms = process.env.KELVO_TEST_PROGRAMS || path.join(kRepository, 'build-web/test-programs');
const kChromium = process.env.KELVO_CHROMIUM || '/usr/bin/chromium';

// The VGA's sixteen text colours (its DAC's 6-bit levels 0, 21, 42, 63).
export const kVgaPalette = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170],
  [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255], [255, 85, 85], [255, 85, 255], [255, 255, 85],
  [255, 255, 255],
];

export function scratchFolder(prefix) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `${prefix}-`));
}

// `extraArgs`: more of Chromium's flags (an HTTPS host's chromiumArgs).
export async function launchBrowser({ extraArgs = [] } = {}) {
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // Chromium refuses root otherwise
  const profile = scratchFolder('kelvo-chromium');
  const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: { width: 800, height: 600 },
  });
  // The profile is the browser's own: removed once its process has ended.
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 3 });
  };
  return browser;
}

// A browser and the built site on a local host for one suite of tests:
// started before its first test and closed after its last; with
// `testPrograms`, the tests' own programs are served beside the site.
export function siteInBrowser({ testPrograms = false } = {}) {
  const site = {};
  before(async () => {
    site.browser = await launchBrowser();
    site.server = await startStaticServer(testPrograms ? siteCopy({ testPrograms }) : kSite);
  });
  after(async () => {
    await site.server?.close();
    await site.browser?.close();
  });
  return site;
}

// Devices to open a page on: a desktop with a mouse, and a phone (touch, no
// keyboard, three device pixels per CSS pixel) held either way.
export const kDesktop = { width: 800, height: 600, deviceScaleFactor: 1, mobile: false, touch: false };
export const kPhonePortrait = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true, touch: true };
export const kPhoneLandscape = { width: 844, height: 390, deviceScaleFactor: 3, mobile: true, touch: true };

// Puppeteer's viewport sends the DevTools protocol's
// Emulation.setDeviceMetricsOverride and Emulation.setTouchEmulationEnabled,
// and takes its screenshots at that size.
export async function emulate(page, device) {
  await page.setViewport({
    width: device.width,
    height: device.height,
    deviceScaleFactor: device.deviceScaleFactor,
    isMobile: device.mobile,
    hasTouch: device.touch,
  });
}

// Polls `snapshot()` until `condition` holds and returns that snapshot;
// throws after `timeout` ms, showing the screen, or as soon as `errors` (the
// page's uncaught errors so far) is not empty.
export async function pollSnapshot(snapshot, condition, what, timeout, errors = []) {
  const end = Date.now() + timeout;
  for (;;) {
    const last = await snapshot();
    if (condition(last)) return last;
    if (errors.length > 0) throw new Error(`page error while waiting for ${what}: ${errors.join('; ')}`);
    if (Date.now() > end) {
      const screen = last === null ? '(no screen)' : last.texts.join('\n');
      throw new Error(`timed out waiting for ${what}; the screen shows:\n${screen}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

export class PageSession {
  // `device`: one of the devices above, or null for the browser's default
  // window (800 x 600, a mouse).
  static async open(browser, url, device = null) {
    const page = await browser.newPage();
    const session = new PageSession(page);
    if (device !== null) await emulate(page, device);
    await page.goto(url);
    await session.waitFor((s) => s !== null && (s.waiting || s.ended), 'the program to start');
    return session;
  }

  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('pageerror', (error) => this.errors.push(error.message));
  }

  async close() {
    await this.page.close();
  }

  snapshot() {
    return this.page.evaluate(snapshotInPage);
  }

  // Polls the snapshot until `condition` holds; throws after `timeout`.
  waitFor(condition, what, timeout = 10000) {
    return pollSnapshot(() => this.snapshot(), condition, what, timeout, this.errors);
  }

  // Waits until the program has taken every key and waits for the next.
  settle(what = 'the program to take its keys') {
    return this.waitFor((s) => s !== null && ((s.waiting && s.queued === 0) || s.ended), what);
  }

  // A key by its name as a browser reports it ("ArrowDown", "F1", "a"), with
  // modifiers held ("Control", "Alt", "Shift").
  async press(key, modifiers = []) {
    for (const modifier of modifiers) await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(key);
    for (const modifier of modifiers.slice().reverse()) await this.page.keyboard.up(modifier);
  }

  // Types text as key presses, one character at a time, each a key press
  // with that character as its key (as a keyboard layout that has it gives).
  async typeText(text) {
    const client = await this.cdp();
    for (const character of text) {
      await client.send('Input.dispatchKeyEvent', { type: 'keyDown', key: character, text: character });
      await client.send('Input.dispatchKeyEvent', { type: 'keyUp', key: character });
    }
  }

  async cdp() {
    if (!this.client) this.client = await this.page.createCDPSession();
    return this.client;
  }

  // The first cell whose pixels on the canvas differ from the model drawn
  // with `atlas` (4096 bytes) and `palette`, or null when every pixel agrees.
  async canvasDifference(atlas, palette = kVgaPalette) {
    return (await this.page.evaluate(checkCanvas, Array.from(atlas), palette)).difference;
  }

  // The cursor where the page shows it, or null when none shows: the cell
  // (1-based) it lies in, the pixel rows of that cell it covers (0-15, in
  // the screen's own pixels), its colour, and whether it blinks now.
  shownCursor() {
    return this.page.evaluate(shownCursorInPage);
  }

  // The centre of a cell (1-based) in the page's CSS pixels.
  async cellCentre(row, column) {
    const box = await this.page.evaluate(() => {
      const { left, top, width, height } = document.getElementById('screen').getBoundingClientRect();
      return { left, top, width, height };
    });
    return { x: box.left + ((column - 0.5) * box.width) / 80, y: box.top + ((row - 0.5) * box.height) / 25 };
  }

  // A finger's tap at a point, and a swipe from one point to another in
  // `steps` moves, as the phone's touch screen reports them.
  async tap({ x, y }) {
    const client = await this.cdp();
    await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async swipe(from, to, steps = 10) {
    const client = await this.cdp();
    await client.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [from] });
    for (let step = 1; step <= steps; ++step) {
      const x = from.x + ((to.x - from.x) * step) / steps;
      const y = from.y + ((to.y - from.y) * step) / steps;
      await client.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
    }
    await client.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // Text a phone's keyboard commits into the focused field (a typed or
  // corrected word, a paste, an ended composition).
  async commitText(text) {
    await (await this.cdp()).send('Input.insertText', { text });
  }

  // A key of the phone's keyboard that comes as a key event (Enter,
  // Backspace), with the key code a phone gives it.
  async keyboardKey(key) {
    const codes = { Enter: 13, Backspace: 8 };
    const client = await this.cdp();
    const event = { key, code: key, windowsVirtualKeyCode: codes[key], nativeVirtualKeyCode: codes[key] };
    await client.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', ...event, ...(key === 'Enter' ? { text: '\r' } : {}) });
    await client.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
  }

  // The on-screen keys as shown: each one's name, label (as read, without
  // the places it may break), aria-label and box, and whether the label fits.
  onscreenKeys() {
    return this.page.evaluate(() => Array.from(document.querySelectorAll('#onscreen-keys .onscreen-key'))
      .filter((button) => button.offsetParent !== null)
      .map((button) => {
        const { left, top, width, height } = button.getBoundingClientRect();
        return { name: button.dataset.key, label: button.textContent.replace(/\u200b/g, ''),
          ariaLabel: button.getAttribute('aria-label'), box: { left, top, width, height },
          labelFits: button.scrollWidth <= button.clientWidth && button.scrollHeight <= button.clientHeight };
      }));
  }

  // Taps an on-screen key by its name ("Enter", "ArrowDown", "Break").
  async tapOnscreenKey(name) {
    const key = (await this.onscreenKeys()).find((k) => k.name === name);
    if (key === undefined) throw new Error(`no on-screen key ${name}`);
    await this.tap({ x: key.box.left + key.box.width / 2, y: key.box.top + key.box.height / 2 });
  }

  // Where what the page shows over the screen (a screenshot, at one device
  // pixel per screen pixel) differs from the canvas's own pixels, or null:
  // nothing laid over the canvas may show.
  async visibleDifference() {
    const box = await (await this.page.$('#screen-canvas')).boundingBox();
    const shot = await this.page.screenshot({ encoding: 'base64', clip: box });
    return this.page.evaluate(async (png) => {
      const picture = new Image();
      picture.src = `data:image/png;base64,${png}`;
      await picture.decode();
      if (picture.width !== 640 || picture.height !== 400) return `a screenshot of ${picture.width} x ${picture.height}`;
      const copy = document.createElement('canvas');
      copy.width = 640;
      copy.height = 400;
      copy.getContext('2d').drawImage(picture, 0, 0);
      const seen = copy.getContext('2d').getImageData(0, 0, 640, 400).data;
      const drawn = document.getElementById('screen-canvas').getContext('2d').getImageData(0, 0, 640, 400).data;
      for (let at = 0; at < seen.length; at += 4) {
        if (seen[at] !== drawn[at] || seen[at + 1] !== drawn[at + 1] || seen[at + 2] !== drawn[at + 2]) {
          const pixel = at / 4;
          return `pixel (${pixel % 640}, ${Math.floor(pixel / 640)}): seen ${seen.slice(at, at + 3)}, drawn ${drawn.slice(at, at + 3)}`;
        }
      }
      return null;
    }, shot);
  }

  // Clicks the element `selector` names (a download link) and returns the
  // bytes of the file `name` it downloads.
  async download(selector, name) {
    const folder = scratchFolder('kelvo-download');
    const client = await this.cdp();
    await client.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await this.page.click(selector);
    const file = path.join(folder, name);
    for (let i = 0; i < 200 && !fs.existsSync(file); ++i) await new Promise((resolve) => setTimeout(resolve, 25));
    if (!fs.existsSync(file)) throw new Error(`no download of ${name} from ${selector}`);
    const bytes = fs.readFileSync(file);
    fs.rmSync(folder, { recursive: true, force: true });
    return bytes;
  }

  // What the status line under the screen says, and its offers.
  statusLine() {
    return this.page.evaluate(statusLineInPage);
  }
}

// Copies the site into a fresh folder, with `replace` ({name: bytes}) put in
// and the names in `remove` left out; with `testPrograms`, the browser tests'
// own programs beside it (input_echo.html).
export function siteCopy({ replace = {}, remove = [], testPrograms = false } = {}) {
  const folder = scratchFolder('kelvo-site');
  for (const name of fs.readdirSync(kSite)) {
    if (!remove.includes(name)) fs.copyFileSync(path.join(kSite, name), path.join(folder, name));
  }
  if (testPrograms) {
    for (const name of fs.readdirSync(kTestPrograms)) fs.copyFileSync(path.join(kTestPrograms, name), path.join(folder, name));
  }
  for (const [name, bytes] of Object.entries(replace)) fs.writeFileSync(path.join(folder, name), bytes);
  return folder;
}

export function fontAtlas() {
  return fs.readFileSync(path.join(kTestPrograms, 'vga8x16.font'));
}

// Runs in the page: the program's state (PageSession.snapshot), or null
// before the page is ready.
export function snapshotInPage() {
  return typeof Module === 'object' && Module.kelvoPage && Module.kelvoPage.ready() ? Module.kelvoPage.snapshot() : null;
}

// Runs in the page: the cursor as shown (PageSession.shownCursor).
export function shownCursorInPage() {
  const element = document.getElementById('screen-cursor');
  if (element === null || element.hidden || getComputedStyle(element).display === 'none') return null;
  const screen = document.getElementById('screen').getBoundingClientRect();
  const box = element.getBoundingClientRect();
  const pixel = screen.width / 640;
  const x = (box.left - screen.left) / pixel;
  const y = (box.top - screen.top) / pixel;
  const colour = getComputedStyle(element).backgroundColor.match(/\d+/g).slice(0, 3).map(Number);
  return {
    row: Math.floor(y / 16) + 1,
    column: Math.floor(x / 8) + 1,
    pixelRows: [Math.round(y % 16), Math.round((y + box.height / pixel) % 16) - 1],
    width: Math.round(box.width / pixel),
    colour,
    blinking: element.getAnimations().some((animation) => animation.playState === 'running'),
  };
}

// Runs in the page: the status line under the screen (PageSession.statusLine).
export function statusLineInPage() {
  const line = document.getElementById('status-line');
  const link = document.getElementById('written-file');
  return {
    text: line.textContent,
    exitCode: line.dataset.exitCode === undefined ? null : Number(line.dataset.exitCode),
    download: link === null ? null : link.download,
    restart: line.querySelector('button') !== null,
  };
}

// Runs in the page: the page's canvas against the program's model, drawn
// here from the atlas and palette in the blink phase the canvas says it shows.
// Also usable with other cells (`given.model`) and on another canvas, given
// its phases (`given.drawn`; by default the page's canvas's).
export function checkCanvas(atlasBytes, colours, given = null) {
  let state = given || Module.kelvoPage.snapshot();
  if (!state.drawn) state = { ...state, drawn: Module.kelvoPage.snapshot().drawn };
  const canvas = given ? document.getElementById(given.canvasId) : document.getElementById('screen-canvas');
  const shown = canvas.getContext('2d').getImageData(0, 0, 640, 400).data;
  const result = { difference: null };
  for (let cell = 0; cell < 2000; ++cell) {
    const character = state.model[cell * 2];
    const attribute = state.model[cell * 2 + 1];
    const background = colours[(attribute >> 4) & 7];
    const blinkedOff = (attribute & 0x80) !== 0 && !state.drawn.blinkOn;
    const foreground = blinkedOff ? background : colours[attribute & 15];
    const row = Math.floor(cell / 80);
    const column = cell % 80;
    for (let y = 0; y < 16; ++y) {
      for (let x = 0; x < 8; ++x) {
        const set = ((atlasBytes[character * 16 + y] >> (7 - x)) & 1) === 1;
        const expected = set ? foreground : background;
        const at = ((row * 16 + y) * 640 + column * 8 + x) * 4;
        const actual = [shown[at], shown[at + 1], shown[at + 2]];
        if (actual[0] !== expected[0] || actual[1] !== expected[1] || actual[2] !== expected[2]) {
          result.difference = { row: row + 1, column: column + 1, x, y, character, attribute, expected, actual };
          return result;
        }
      }
    }
  }
  return result;
}

// The process id of the renderer that runs `page`: the one whose processor
// time grows while the page spins for a moment.
export async function rendererPid(browser, page) {
  const client = await browser.target().createCDPSession();
  const renderers = async () => new Map((await client.send('SystemInfo.getProcessInfo')).processInfo
      .filter((process) => process.type === 'renderer').map((process) => [process.id, process.cpuTime]));
  const before = await renderers();
  await page.evaluate(() => {
    const end = performance.now() + 300;
    while (performance.now() < end) { /* spin */ }
  });
  const after = await renderers();
  await client.detach();
  let busiest = null;
  let most = -1;
  for (const [pid, time] of after) {
    const grew = time - (before.get(pid) || 0);
    if (grew > most) {
      most = grew;
      busiest = pid;
    }
  }
  return busiest;
}

const kClockTicks = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).trim());

// Processor time (user and system, all threads) a process has used, in seconds.
export function processCpuSeconds(pid) {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return (Number(fields[11]) + Number(fields[12])) / kClockTicks;  // utime and stime
}

// A process's proportional set size, in kilobytes.
export function processPssKilobytes(pid) {
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  return Number(/^Pss:\s+(\d+) kB/m.exec(rollup)[1]);
}

// A process's private memory (clean and dirty pages no other process maps), in kilobytes.
export function processPrivateKilobytes(pid) {
  const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
  const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(rollup)[1]);
  return field('Private_Clean') + field('Private_Dirty');
}
