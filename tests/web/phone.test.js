// The web build on a phone's screen in Debian's chromium: start, a run by touch, coins, storage
// across a reload, a rotation, and a second tab of the game.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert');
const b = require('./browser');

const START = 'OnStartPlayButton', POSE_OK = 'OnPoseOkButton', GO = 'OnPowerGoButton', JUMP = 'OnGameJumpButton';
// The result screen, known by its x3 COINS button.
const RESULT = 'OnWinRewardCoins';
let server, browser;
before(async () => { server = await b.serve(); browser = await b.launch(); });
after(async () => { await browser.close(); server.stop(); });

test('a run by touch pays coins, a rewarded video pays more, a reload keeps them; landscape lays the menu out again', async () => {
  const context = await browser.newContext(b.PHONE);
  const page = await context.newPage();
  const seen = b.watchConsole(page);
  const opened = Date.now();
  await page.goto(server.url + '?fullscreen=0&seed=7');

  await b.waitForButton(page, [START], { timeout: 60000 });
  const menuSeconds = (Date.now() - opened) / 1000;
  // Nothing stored yet on a first start: the player has the 1000 coins every first start gives.
  const stored = await b.prefInt(page, 'PlayerCoin');
  const before = stored < 0 ? 1000 : stored;
  const portrait = await b.buttonBox(page, START);
  assert.ok(portrait.screen[1] > portrait.screen[0], 'the screen is upright');
  assert.strictEqual(portrait.screen[0], 390 * 3, 'the canvas has the device pixels');

  await b.tap(page, START);
  await b.tap(page, POSE_OK, { timeout: 20000 });
  await b.tap(page, GO, { timeout: 20000 });
  // A first run stops at the tutorial's "Tap JUMP" until the rider is thrown.
  for (let found = null; !found || found.name !== RESULT;) {
    found = await b.waitForButton(page, [RESULT, JUMP], { timeout: 150000 });
    if (found.name === JUMP) await b.tapBox(page, found.box);
  }
  const after = await b.prefInt(page, 'PlayerCoin');
  assert.ok(after > before, `the run paid coins (${before} -> ${after})`);
  // The result's reward button plays a rewarded video advert (the browser decodes it); watched
  // to its end, it pays again.
  const rewardLines = () => seen.lines.filter((l) => /the video played to its end/.test(l)).length;
  await b.tap(page, RESULT, { timeout: 10000, closeAdverts: false });
  const until = Date.now() + 60000;
  while (rewardLines() === 0 && Date.now() < until) await page.waitForTimeout(200);
  assert.strictEqual(rewardLines(), 1, 'the rewarded video played to its end');
  await b.tap(page, 'CloseAd', { timeout: 10000, closeAdverts: false });
  let rewarded = after;
  for (let i = 0; i < 100 && rewarded === after; i++) {
    await page.waitForTimeout(100);
    rewarded = await b.prefInt(page, 'PlayerCoin');
  }
  assert.ok(rewarded > after, `the reward paid coins (${after} -> ${rewarded})`);

  const shot = await page.screenshot();
  assert.ok(b.distinctColours(shot) > 30, 'the screenshot shows a picture');

  // A reload reads the data folder back from IndexedDB; ?prefs lists it on the console.
  await b.storageSettled(page);
  seen.lines.length = 0;
  await page.goto(server.url + '?fullscreen=0&prefs');
  await b.waitForButton(page, [START], { timeout: 60000 });
  assert.ok(seen.lines.includes(`PlayerCoin=${rewarded}`), 'the listing after the reload shows the coins');
  assert.strictEqual(await b.prefInt(page, 'PlayerCoin'), rewarded);

  await page.setViewportSize({ width: 844, height: 390 });
  let landscape = null;
  for (let i = 0; i < 50 && !(landscape && landscape.screen[0] > landscape.screen[1]); i++) {
    await page.waitForTimeout(100);
    landscape = await b.buttonBox(page, START);
  }
  assert.ok(landscape.screen[0] > landscape.screen[1], 'the screen turned');
  assert.ok(landscape.x + landscape.width <= 844 && landscape.y + landscape.height <= 390, 'START is on the turned screen');
  assert.notDeepStrictEqual([landscape.x, landscape.y], [portrait.x, portrait.y], 'the menu was laid out again');
  assert.ok(b.distinctColours(await page.screenshot()) > 30, 'the turned screen shows a picture');

  assert.deepStrictEqual(seen.errors, [], 'no console errors');
  console.log(`web_load_to_start_menu_s=${menuSeconds.toFixed(2)}`);
  await context.close();
});

test('a second tab waits while the first holds the data folder, and starts once it is closed', async () => {
  const context = await browser.newContext(b.PHONE);
  const first = await context.newPage();
  await first.goto(server.url + '?fullscreen=0');
  await first.waitForFunction(() => window.kovraFramesRunning === true, null, { timeout: 60000 });
  const second = await context.newPage();
  await second.goto(server.url + '?fullscreen=0');
  await second.waitForFunction(() => /another tab/.test(document.getElementById('status').textContent), null,
    { timeout: 20000 });
  assert.strictEqual(await second.evaluate(() => window.kovraFramesRunning === true), false);
  await first.close();
  await second.waitForFunction(() => window.kovraFramesRunning === true, null, { timeout: 60000 });
  await context.close();
});

test('the query is the command line: a script, a window size, the bot, and the settings listing', async () => {
  const context = await browser.newContext(b.PHONE);
  const page = await context.newPage();
  const seen = b.watchConsole(page);
  const script = '8 click OnStartPlayButton\n';
  await page.goto(server.url + '?fullscreen=0&seed=7&window=360x640&script=' + encodeURIComponent(script));
  await b.waitForButton(page, [POSE_OK], { timeout: 60000, closeAdverts: false });
  assert.ok(seen.lines.some((l) => /click OnStartPlayButton/.test(l)), 'the script clicked START');
  assert.ok(seen.lines.some((l) => /seed 7 windowed/.test(l)), 'the seed reached the game');
  assert.deepStrictEqual((await b.buttonBox(page, POSE_OK)).screen, [360 * 3, 640 * 3], 'the window size reached the game');

  seen.lines.length = 0;
  await page.goto(server.url + '?fullscreen=0&seed=3&autoplay=1');
  const until = Date.now() + 150000;
  while (!seen.lines.some((l) => /^run 1:/.test(l)) && Date.now() < until) await page.waitForTimeout(250);
  assert.ok(seen.lines.some((l) => /^run 1:/.test(l)), 'the bot played its run and said so');
  await b.storageSettled(page);

  seen.lines.length = 0;
  await page.goto(server.url + '?fullscreen=0&prefs');
  await page.waitForFunction(() => window.kovraFramesRunning === true, null, { timeout: 60000 });
  assert.ok(seen.lines.some((l) => /^PlayerCoin=\d+$/.test(l)), 'the listing shows the coins the bot won');
  assert.deepStrictEqual(seen.errors, [], 'no console errors');
  await context.close();
});

test('installed once, the game starts offline from the service worker', async () => {
  const context = await browser.newContext(b.PHONE);
  const page = await context.newPage();
  const seen = b.watchConsole(page);
  await page.goto(server.url + '?fullscreen=0');
  await page.waitForFunction(() => window.kovraFramesRunning === true, null, { timeout: 60000 });
  const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
  assert.ok(manifest.icons.some((i) => i.sizes === '512x512'), 'the manifest names a large icon');
  await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    for (let i = 0; i < 200 && !(await caches.match('kovra.wasm')); i++) await new Promise((r) => setTimeout(r, 100));
  });
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => window.kovraFramesRunning === true, null, { timeout: 60000 });
  assert.strictEqual(await page.evaluate(() => crossOriginIsolated), true, 'the offline page can run threads');
  await b.waitForButton(page, [START], { timeout: 60000 });
  assert.deepStrictEqual(seen.errors, [], 'no console errors');
  await context.close();
});

test("the browser's back key is the game's: at the start menu it closes the game and leaves the page", async () => {
  const context = await browser.newContext(b.PHONE);
  const page = await context.newPage();
  const seen = b.watchConsole(page);
  await page.goto('about:blank');
  await page.goto(server.url + '?fullscreen=0');
  await b.waitForButton(page, [START], { timeout: 60000 });
  await page.evaluate(() => history.back());
  await page.waitForURL('about:blank', { timeout: 20000 });
  assert.ok(seen.lines.some((l) => /BackKey: quit from the start menu/.test(l)), 'the game took the back key');
  assert.deepStrictEqual(seen.errors, [], 'no console errors');
  await context.close();
});

test('remote values and analytics over HTTP from the page: fetch across origins with CORS', async () => {
  // A remote-configuration server and an OTLP collector on another origin (another port).
  const http = require('node:http');
  const seenRequests = [];
  const collector = http.createServer((req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', () => {
      seenRequests.push({ method: req.method, url: req.url, origin: req.headers.origin, body });
      res.setHeader('Access-Control-Allow-Origin', '*');
      res.setHeader('Access-Control-Allow-Headers', 'Content-Type, If-None-Match');
      res.setHeader('Access-Control-Allow-Methods', 'GET, POST');
      res.setHeader('Access-Control-Expose-Headers', 'ETag, Retry-After');
      if (req.method === 'OPTIONS') { res.writeHead(204); return res.end(); }
      if (req.url === '/values.json') {
        res.setHeader('ETag', '"v1"');
        res.setHeader('Content-Type', 'application/json');
        return res.end(JSON.stringify({ ns_rate_app_started_number: '7' }));
      }
      res.setHeader('Content-Type', 'application/json');
      res.end('{}');
    });
  });
  await new Promise((r) => collector.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${collector.address().port}`;
  const config = { cloud: { backend: 'http', remoteConfigUrl: `${base}/values.json`, analyticsUrl: base } };

  const context = await browser.newContext(b.PHONE);
  const page = await context.newPage();
  const seen = b.watchConsole(page);
  await page.goto(server.url + '?fullscreen=0&config=' + encodeURIComponent(JSON.stringify(config)));
  await b.waitForButton(page, [START], { timeout: 60000 });
  const until = Date.now() + 60000;
  while (!seenRequests.some((r) => r.method === 'POST' && r.url === '/v1/logs') && Date.now() < until)
    await page.waitForTimeout(250);
  const get = seenRequests.find((r) => r.method === 'GET' && r.url === '/values.json');
  assert.ok(get, 'the remote values were fetched');
  assert.strictEqual(get.origin, server.url.replace(/\/$/, ''), 'as a cross-origin request of the page');
  const upload = seenRequests.find((r) => r.method === 'POST' && r.url === '/v1/logs');
  assert.ok(upload && /resourceLogs/.test(upload.body), 'analytics were uploaded as OTLP logs');
  assert.deepStrictEqual(seen.errors, [], 'no console errors');
  await context.close();
  collector.close();
});
