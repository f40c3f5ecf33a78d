// What the browser tests share: the build served on loopback with the headers of run-web.sh,
// Debian's chromium with a phone's screen, and real touch taps on buttons the game draws.
'use strict';
const { spawn } = require('node:child_process');
const path = require('node:path');
const zlib = require('node:zlib');
const { chromium } = require('playwright-core');

const ROOT = path.resolve(__dirname, '../..');
const BUILD = process.env.KOVRA_WEB_BUILD || path.join(ROOT, 'build/web');
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// Starts web/serve.py on a free port; resolves to { url, stop }.
function serve() {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', [path.join(ROOT, 'web/serve.py'), BUILD, '--port', '0', '--quiet'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    child.on('error', reject);
    child.stdout.on('data', (chunk) => {
      const m = /(http:\/\/127\.0\.0\.1:\d+\/)/.exec(String(chunk));
      if (m) resolve({ url: m[1], stop: () => child.kill() });
    });
  });
}

async function launch() {
  return chromium.launch({
    executablePath: process.env.KOVRA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
      '--autoplay-policy=no-user-gesture-required'],
  });
}

// Console lines of a page, with the errors (console.error and uncaught exceptions) apart.
function watchConsole(page) {
  const seen = { lines: [], errors: [] };
  page.on('console', (m) => {
    seen.lines.push(m.text());
    if (m.type() === 'error') seen.errors.push(m.text());
    if (process.env.KOVRA_WEB_VERBOSE) console.log(`[${m.type()}] ${m.text()}`);
  });
  page.on('pageerror', (e) => seen.errors.push(String(e)));
  return seen;
}

// The drawn rectangle of a live button in CSS pixels of the page, or null.
async function buttonBox(page, name) {
  return page.evaluate((name) => {
    if (!window.kovraFramesRunning) return null;
    const answer = Module.ccall('kovra_button_rect', 'string', ['string'], [name]);
    if (!answer) return null;
    const [x, y, w, h, sw, sh] = answer.split(' ').map(Number);
    const c = document.getElementById('canvas').getBoundingClientRect();
    const sx = c.width / sw, sy = c.height / sh;
    return { x: c.left + x * sx, y: c.top + (sh - y - h) * sy, width: w * sx, height: h * sy, screen: [sw, sh] };
  }, name);
}

// Waits for the first of `names` to be live and at rest; returns its name and box. Closes
// adverts met on the way.
async function waitForButton(page, names, { timeout = 60000, closeAdverts = true } = {}) {
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    for (const name of names) {
      const box = await buttonBox(page, name);
      if (!box || box.width <= 0 || box.height <= 0) continue;
      // A button may still be moving into place (a menu sliding in): tap where it rests.
      await page.waitForTimeout(400);
      const again = await buttonBox(page, name);
      if (again && again.x === box.x && again.y === box.y && again.width === box.width) return { name, box: again };
    }
    if (closeAdverts) {
      const close = await buttonBox(page, 'CloseAd');
      if (close && close.width > 0) await tapBox(page, close);
    }
    await page.waitForTimeout(100);
  }
  throw new Error(`none of ${names.join(', ')} appeared within ${timeout} ms`);
}

async function tapBox(page, box) {
  await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
}

async function tap(page, name, options) {
  const { box } = await waitForButton(page, [name], options);
  await tapBox(page, box);
  return box;
}

async function prefInt(page, key) {
  return page.evaluate((key) => Module.ccall('kovra_pref_int', 'number', ['string', 'number'], [key, -1]), key);
}

// Waits until what the game saved has reached IndexedDB, so that the next navigation reads it back
// (a write-back is asynchronous: leaving the page at once can cut the last one short). A short
// pause first lets a save that follows the awaited console line begin its write-back.
async function storageSettled(page) {
  await page.waitForTimeout(250);
  await page.waitForFunction(() => window.kovraStorageSettled && window.kovraStorageSettled(), null, { timeout: 20000 });
}

// Distinct colours of a PNG screenshot (8-bit RGB or RGBA, as chromium writes them).
function distinctColours(png) {
  let at = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (at < png.length) {
    const len = png.readUInt32BE(at), kind = png.toString('ascii', at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') { width = data.readUInt32BE(0); height = data.readUInt32BE(4); channels = data[9] === 6 ? 4 : 3; }
    if (kind === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  const colours = new Set();
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const x = raw[y * (stride + 1) + 1 + i];
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = x;
      if (filter === 1) v = x + a;
      else if (filter === 2) v = x + b;
      else if (filter === 3) v = x + ((a + b) >> 1);
      else if (filter === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v = x + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c); }
      row[i] = v & 255;
    }
    for (let i = 0; i < stride; i += channels * 7) colours.add((row[i] << 16) | (row[i + 1] << 8) | row[i + 2]);
    row.copy(prev);
  }
  return colours.size;
}

module.exports = { PHONE, serve, launch, watchConsole, buttonBox, waitForButton, tap, tapBox, prefInt, storageSettled, distinctColours };
