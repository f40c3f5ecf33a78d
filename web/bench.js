// The web build's numbers in Debian's headless chromium at a phone's screen (390x844, DPR 3):
// page load to the first frame and to the start menu, and frames per second during a drive.
// Run by web/bench.sh; prints `name_unit=value` lines.
'use strict';
const b = require('../tests/web/browser');

// Frames per second over five seconds of the page's animation frames (one game frame each).
function rate(page) {
  return page.evaluate(() => new Promise((done) => {
    let frames = 0;
    const t0 = performance.now();
    const tick = () => {
      frames++;
      if (performance.now() - t0 < 5000) requestAnimationFrame(tick);
      else done(frames / ((performance.now() - t0) / 1000));
    };
    requestAnimationFrame(tick);
  }));
}

async function drive(page) {
  await b.tap(page, 'OnStartPlayButton');
  await b.tap(page, 'OnPoseOkButton', { timeout: 20000 });
  await b.tap(page, 'OnPowerGoButton', { timeout: 20000 });
  return rate(page);
}

(async () => {
  const server = await b.serve();
  const browser = await b.launch();
  try {
    const context = await browser.newContext(b.PHONE);
    const page = await context.newPage();
    const opened = Date.now();
    await page.goto(server.url + '?fullscreen=0&seed=7');
    await page.waitForFunction(() => window.kovraFramesRunning === true, null, { timeout: 60000 });
    const firstFrame = (Date.now() - opened) / 1000;
    await b.waitForButton(page, ['OnStartPlayButton'], { timeout: 60000 });
    const menu = (Date.now() - opened) / 1000;
    const menuFps = await rate(page);
    const driveFps = await drive(page);
    // The same drive at one device pixel per CSS pixel: a ninth of the pixels to rasterise.
    const small = await browser.newContext({ ...b.PHONE, deviceScaleFactor: 1 });
    const smallPage = await small.newPage();
    await smallPage.goto(server.url + '?fullscreen=0&seed=7');
    await b.waitForButton(smallPage, ['OnStartPlayButton'], { timeout: 60000 });
    const smallFps = await drive(smallPage);
    console.log(`web_load_to_first_frame_s=${firstFrame.toFixed(2)}`);
    console.log(`web_load_to_start_menu_s=${menu.toFixed(2)}`);
    console.log(`web_start_menu_fps=${menuFps.toFixed(1)}`);
    console.log(`web_drive_fps=${driveFps.toFixed(1)}`);
    console.log(`web_drive_dpr1_fps=${smallFps.toFixed(1)}`);
  } finally {
    await browser.close();
    server.stop();
  }
})();
