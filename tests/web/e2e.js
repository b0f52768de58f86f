// The page in headless Chromium on a phone-sized touch screen, served by the
// project's own server (platform/web/serve_page.py, as web-serve.sh runs it):
// the first visit's bytes and download bar, the manifest, icons and service
// worker, a repeat visit and an offline start from the worker's cache; then
// it traces every outline of level 1 by holding a finger (the first touch
// starts the sound), paints every area by rubbing it, loses the WebGL context
// mid-painting and gets it back, presses done, wins and moves on to level 2,
// hides the page (the pause notice), reloads it and checks that the progress
// came back from localStorage. A store text that cannot be read must be kept
// aside and the game must start afresh. Last, a phone held sideways shows the
// "turn your phone" notice over the paused game, and a wide desktop window
// letterboxes a portrait play area. Screenshots go to the output folder;
// figures (bytes, first frame, frame time) to figures.json there.
//
//   node e2e.js --page <folder with index.html> --out <folder> [--server <serve_page.py>]
'use strict';

const fs = require('fs');
const path = require('path');
const { spawn } = require('child_process');
const http = require('http');
const zlib = require('zlib');
const { chromium } = require('playwright-core');
const { PNG } = require('pngjs');

const STORE_KEY = 'sketchbloom.prefs';
const SLOW_LINK = { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 };
const FULL_SPEED = { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

function args() {
  const out = { page: null, out: null, server: path.join(__dirname, '..', '..', 'platform', 'web', 'serve_page.py') };
  const a = process.argv.slice(2);
  for (let i = 0; i < a.length; ++i) {
    if (a[i] === '--page') out.page = a[++i];
    else if (a[i] === '--out') out.out = a[++i];
    else if (a[i] === '--server') out.server = a[++i];
    else if (a[i] === '--only') out.only = a[++i];
  }
  if (!out.page || !out.out) throw new Error('usage: node e2e.js --page DIR --out DIR [--server serve_page.py] [--only queue]');
  return out;
}

function findChromium() {
  if (process.env.SB_CHROMIUM) return process.env.SB_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':').concat(['/usr/bin'])) {
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      if (fs.existsSync(p)) return p;
    }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh installs it; SB_CHROMIUM names another)');
}

// The page's own server on a free loopback port; each answer's bytes go to
// a log that bytesSince() sums.
function serve(script, root, log) {
  fs.writeFileSync(log, '');
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const child = spawn(python, [script, '--root', root, '--port', '0', '--quiet', '--bytes-log', log],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    child.on('exit', (code) => reject(new Error('the page server stopped (exit ' + code + ')')));
    child.stdout.on('data', (d) => {
      text += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(text);
      if (m) resolve({ child, url: m[0], log });
    });
  });
}

// What the server sent after `mark` lines of its log: bytes in all and by path.
function bytesSince(server, mark = 0) {
  const lines = fs.readFileSync(server.log, 'utf8').split('\n').filter(Boolean);
  const byPath = {};
  let total = 0;
  for (const line of lines.slice(mark)) {
    const [status, bytes, where] = line.split(' ');
    const key = where + ' ' + status;
    byPath[key] = (byPath[key] || 0) + Number(bytes);
    total += Number(bytes);
  }
  return { total, byPath, mark: lines.length };
}

class Failure extends Error {}

function check(condition, what, detail) {
  if (!condition) throw new Failure(what + (detail === undefined ? '' : ': ' + JSON.stringify(detail)));
}

// One player on one page: touches through CDP, state through window.sbState().
class Player {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
    this.state = null;
    this.frameSamples = [];
  }

  // Waits for the next animation frame and reads the state after it.
  async frame() {
    this.state = await this.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(window.sbState()))));
    if (this.state.frameMs && this.state.frameMs.mean > 0) this.frameSamples.push(this.state.frameMs);
    return this.state;
  }

  async waitFor(what, condition, seconds = 20) {
    const until = Date.now() + seconds * 1000;
    for (;;) {
      const s = await this.frame();
      if (condition(s)) return s;
      if (Date.now() > until) throw new Failure('gave up waiting for ' + what + '; last state ' + JSON.stringify(brief(s)));
    }
  }

  // Traces and colours the level on screen to its win.
  async playLevel() {
    const s = await this.waitFor('a level to play', (st) => st.ready && st.drawMode === 0 && st.canDraw, 40);
    for (let i = 0; i < s.outlineCount; ++i) await this.traceOutline();
    for (let i = 0; i < s.areaCount; ++i) await this.colorArea(i % 3);
    await this.waitFor('the win panel of level ' + s.level, (st) => st.won, 20);
    return s.level;
  }

  // Points from the canvas's corner (as the state gives them).
  async touch(type, points) {
    const c = (this.state && this.state.canvas) || { x: 0, y: 0 };
    await this.cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map(([x, y], id) => ({ x: x + c.x, y: y + c.y, id, radiusX: 4, radiusY: 4, force: 1 })),
    });
  }

  size() {
    const c = this.state && this.state.canvas;
    return c ? [c.width, c.height] : [PHONE.viewport.width, PHONE.viewport.height];
  }

  async tap(name) {
    const s = await this.waitFor(name + ' to take taps', (st) => st.controls && st.controls[name] && st.controls[name].tappable);
    const c = s.controls[name];
    await this.touch('touchStart', [[c.x, c.y]]);
    await this.frame();
    await this.touch('touchEnd', []);
    await this.frame();
  }

  rest() {
    const [w, h] = this.size();
    return [w * 0.5, h * 0.45];
  }

  // Holds a finger until the current outline is drawn; `held` runs once the finger is down.
  async traceOutline(held) {
    const start = await this.waitFor('an outline to trace', (s) => s.ready && s.drawMode === 0 && s.canDraw && !s.outlineCompleted);
    const index = start.outlineIndex;
    await this.touch('touchStart', [this.rest()]);
    if (held) await held();
    await this.waitFor('the pencil to reach the end of outline ' + index, (s) => s.outlineDrawn, 60);
    await this.touch('touchEnd', []);
    await this.waitFor('the release to finish outline ' + index,
      (s) => s.outlineCompleted || s.outlineIndex !== index || s.drawMode !== 0, 10);
  }

  inRubArea([x, y]) {
    const [w, h] = this.size();
    return x > w * 0.12 && x < w * 0.88 && y > h * 0.18 && y < h * 0.7;
  }

  // Picks colour `k`, rubs until every coverage point is reached, and returns
  // what was on screen just before done was pressed. `midway` runs once, with
  // the finger lifted, when half the coverage points are left (a one-point
  // area: at once).
  async colorArea(k, midway) {
    await this.waitFor('the colour buttons', (s) => s.drawMode === 1 && s.controls['color' + k].tappable || s.ratePopup, 20);
    // The popup may still be settling when its button first takes a tap: tap again until it goes.
    for (let tries = 0; this.state.ratePopup && tries < 4; ++tries) {
      await this.tap('rateLater');
      await this.waitFor('the rating popup to close', (st) => !st.ratePopup, 3).catch(() => {});
    }
    await this.tap('color' + k);
    const picked = this.state.colors[k];
    let s = await this.waitFor('drawing to be enabled', (st) => st.canDraw && st.area);
    const index = s.areaIndex;
    const authored = s.area.authored;
    let finger = this.rest();
    await this.touch('touchStart', [finger]);
    const until = Date.now() + 120 * 1000;
    const half = s.area.points.length / 2;
    while (!s.area.covered) {
      if (midway && (s.area.points.length <= half || half < 1)) {
        await this.touch('touchEnd', []);
        await midway();
        midway = null;
        finger = this.rest();
        await this.touch('touchStart', [finger]);
        s = await this.frame();
        continue;
      }
      check(Date.now() < until, 'area ' + index + ' never got covered', brief(s));
      const points = s.area.points;
      if (!points.length || !s.pencil || !s.pencilTarget) {
        s = await this.frame();
        continue;
      }
      const [px, py] = s.pencil;
      let goal = points[0];
      let best = Infinity;
      for (const p of points) {
        const d = (p[0] - px) ** 2 + (p[1] - py) ** 2;
        if (d < best) [best, goal] = [d, p];
      }
      // The pencil follows the finger's motion (times the gain), not its place.
      let dx = (goal[0] - s.pencilTarget[0]) / s.fingerGain;
      let dy = (goal[1] - s.pencilTarget[1]) / s.fingerGain;
      const step = 1.5 * (s.cssPerUnit || 4);
      const len = Math.hypot(dx, dy);
      if (len > step) [dx, dy] = [(dx * step) / len, (dy * step) / len];
      const next = [finger[0] + dx, finger[1] + dy];
      if (!this.inRubArea(next)) {
        await this.touch('touchEnd', []);
        await this.frame();
        finger = this.rest();
        await this.touch('touchStart', [finger]);
        s = await this.frame();
        continue;
      }
      finger = next;
      await this.touch('touchMove', [finger]);
      s = await this.frame();
    }
    await this.touch('touchEnd', []);
    await this.frame();
    const shot = await this.page.screenshot();
    await this.tap('done');
    await this.waitFor('done to be taken for area ' + index, (st) => st.areaIndex !== index || st.areaCompleted || st.won, 10);
    return { index, picked, authored, shot };
  }
}

function brief(s) {
  if (!s) return s;
  const { controls, area, colors, ...rest } = s;
  return { ...rest, areaPointsLeft: area ? area.points.length : undefined };
}

// Share of the points whose screenshot pixel is close to the colour.
function shareNear(pngBuffer, points, color, scale, tolerance = 48) {
  const png = PNG.sync.read(pngBuffer);
  let near = 0;
  for (const [x, y] of points) {
    const px = Math.min(png.width - 1, Math.max(0, Math.round(x * scale)));
    const py = Math.min(png.height - 1, Math.max(0, Math.round(y * scale)));
    const i = (py * png.width + px) * 4;
    const d = Math.max(...[0, 1, 2].map((c) => Math.abs(png.data[i + c] - Math.round(color[c] * 255))));
    if (d <= tolerance) ++near;
  }
  return points.length ? near / points.length : 0;
}

async function readStore(page) {
  return page.evaluate((key) => {
    const text = localStorage.getItem(key);
    const keys = Object.keys(localStorage);
    return { text, keys };
  }, STORE_KEY);
}

function storedLevel(text) {
  if (!text) return null;
  const store = JSON.parse(text);
  const record = store.string && store.string.user_data;
  return record ? JSON.parse(record).level : null;
}

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}
const hidePage = (page) => setHidden(page, true);
const showPage = (page) => setHidden(page, false);

function payload(pageDir) {
  const sizes = {};
  let brotli = 0;
  for (const name of ['sketchbloom.js', 'sketchbloom.wasm', 'sketchbloom.data']) {
    const raw = fs.statSync(path.join(pageDir, name)).size;
    const br = fs.existsSync(path.join(pageDir, name + '.br')) ? fs.statSync(path.join(pageDir, name + '.br')).size : raw;
    const gz = fs.existsSync(path.join(pageDir, name + '.gz')) ? fs.statSync(path.join(pageDir, name + '.gz')).size : raw;
    sizes[name] = { bytes: raw, brotli: br, gzip: gz };
    brotli += br;
  }
  sizes.totalBrotli = brotli;
  return sizes;
}

// Dark pixels (the outlines' ink) in a screenshot, and whether it is one flat colour.
function ink(pngBuffer) {
  const png = PNG.sync.read(pngBuffer);
  let dark = 0;
  const first = png.data.readUInt32BE(0);
  let flat = true;
  for (let i = 0; i < png.data.length; i += 4) {
    const [r, g, b] = [png.data[i], png.data[i + 1], png.data[i + 2]];
    if (r < 90 && g < 90 && b < 90) ++dark;
    if (flat && png.data.readUInt32BE(i) !== first) flat = false;
  }
  return { dark, flat };
}

// --- layout: every control a finger uses, on every screen shape ---
// Tablet to tall phone, CSS pixels.
const SHAPES = [['3:4', 600, 800], ['9:16', 405, 720], ['9:19.5', 390, 845], ['9:21', 360, 840]];

// The canvas scales with the screen, so a control 44 CSS px wide on the
// reference phone (390 x 844) is that much wider or narrower elsewhere.
function minControlCss(vw, vh) {
  const scale = (w, h) => Math.sqrt((w / 1080) * (h / 1920));
  return 44 * scale(vw, vh) / scale(390, 844);
}

function checkLayout(s, where, vw, vh) {
  const L = s.layout;
  check(L && L.banner && L.controls, where + ': the page reports its layout', brief(s));
  const bannerTop = L.banner[1];
  const barBottom = L.topBar ? L.topBar[1] + L.topBar[3] : 0;
  const min = minControlCss(vw, vh) - 0.5;
  const overlap = (a, b) => a[0] < b[0] + b[2] && b[0] < a[0] + a[2] && a[1] < b[1] + b[3] && b[1] < a[1] + a[3];
  L.controls.forEach((c, i) => {
    const [x, y, w, h] = c.box;
    check(x >= -0.5 && y >= -0.5 && x + w <= vw + 0.5 && y + h <= vh + 0.5, where + ': ' + c.name + ' on screen', c.box);
    check(y + h <= bannerTop + 0.5, where + ': ' + c.name + ' clear of the banner', { box: c.box, bannerTop });
    check(Math.min(w, h) >= min, where + ': ' + c.name + ' big enough for a finger', { box: c.box, min });
    for (const d of L.controls.slice(i + 1)) check(!overlap(c.box, d.box), where + ': ' + c.name + ' clear of ' + d.name, [c.box, d.box]);
  });
  for (const [name, { box: [, y, , h] }] of Object.entries(L.panels)) {
    check(y + h <= bannerTop + 0.5, where + ': the ' + name + ' panel clear of the banner', { y, h, bannerTop });
    check(y >= barBottom - 0.5, where + ': the ' + name + ' panel below the top bar', { y, barBottom });
  }
  return L.controls.length;
}

// At each shape: the play screen, then the settings and pen set panels opened and closed by touch.
async function checkLayouts(page, player) {
  for (const [name, vw, vh] of SHAPES) {
    await page.setViewportSize({ width: vw, height: vh });
    let s = await player.waitFor('the ' + name + ' screen', (st) => st.canvas && st.canvas.width === vw && st.canvas.height === vh, 10);
    s = await player.waitFor('the corner buttons at ' + name, (st) => st.controls.settings.tappable && st.controls.penSet.tappable, 10);
    check(checkLayout(s, name + ' tracing', vw, vh) >= 3, name + ': step back and the corner buttons take taps', s.layout.controls);
    for (const [open, close, panel] of [['settings', 'settingsClose', 'settings'], ['penSet', 'penSetClose', 'penSet'],
      ['gallery', 'galleryClose', 'gallery']]) {
      await player.tap(open);
      s = await player.waitFor('the ' + panel + ' panel at ' + name, (st) => st.layout.panels[panel] && st.layout.panels[panel].open && st.controls[close].tappable, 10);
      checkLayout(s, name + ' ' + panel, vw, vh);
      await player.tap(close);
      await player.waitFor('the ' + panel + ' panel to close', (st) => !st.layout.panels[panel] && st.controls[open].tappable, 10);
    }
  }
  await page.setViewportSize(PHONE.viewport);
  await player.waitFor('the phone screen again', (st) => st.canvas.width === PHONE.viewport.width && st.canvas.height === PHONE.viewport.height, 10);
}

async function workerState(page) {
  return page.evaluate(async () => {
    if (!navigator.serviceWorker) return { supported: false };
    const reg = await navigator.serviceWorker.getRegistration();
    const keys = await caches.keys();
    return {
      supported: true,
      active: !!(reg && reg.active && reg.active.state === 'activated'),
      controlled: !!navigator.serviceWorker.controller,
      caches: keys,
      version: window.sbVersion,
    };
  });
}

// --- remote values from the page's own site ---
// The page asks the address it came from for remote_config.json; what that
// server answers is what the game uses at this start. Served with the rating
// asked after level 1, the rating popup opens after its first area; with the
// server failing, the defaults stay (no rating popup) and the game goes on.
async function checkRemoteValues(browser, url) {
  const cases = [
    { name: 'served', status: 200, body: JSON.stringify({ levelRateData: '1', interstitialAds_Interval: 45 }),
      line: 'Remote data loaded and ready', ratePopup: true },
    { name: 'failing', status: 500, body: 'down', line: 'Fetch failed for unknown reason', ratePopup: false },
  ];
  for (const c of cases) {
    // A service worker's requests pass by page.route: once the page's worker
    // takes over, the fetch would reach the real server unseen. The worker is
    // checked on its own elsewhere.
    const context = await browser.newContext({ ...PHONE, serviceWorkers: 'block' });
    const page = await context.newPage();
    const lines = [];
    page.on('console', (m) => lines.push(m.text()));
    const asked = [];
    await page.route('**/remote_config.json', (route) => {
      asked.push(route.request().url());
      route.fulfill({ status: c.status, contentType: 'application/json', body: c.body, headers: { ETag: '"e2e"' } });
    });
    await page.goto(url);
    const player = new Player(page, await context.newCDPSession(page));
    const s = await player.waitFor('the page (remote values ' + c.name + ')', (st) => st.ready, 40);
    // The outcome comes once the services start, which a loaded machine can hold back.
    await player.waitFor('the fetch outcome (' + c.name + ')', () => lines.some((l) => l.includes(c.line)), 30);
    check(asked.length === 1 && new URL(asked[0]).origin === new URL(url).origin,
      'the remote values come from the page\'s own site', asked);
    for (let i = 0; i < s.outlineCount; ++i) await player.traceOutline();
    await player.colorArea(0);
    const after = await player.waitFor('the game to go on after the first area (' + c.name + ')',
      (st) => st.ratePopup || (st.drawMode === 1 && st.controls.color0.tappable) || st.won, 10);
    check(Boolean(after.ratePopup) === c.ratePopup,
      c.ratePopup ? 'the served rating levels open the rating popup after level 1\'s first area'
        : 'without remote values no level asks for a rating', brief(after));
    await context.close();
  }
}

// --- my pictures: kept in IndexedDB across page loads, shown, saved ---
// The picture of the first win must still be there on a new page; saving
// shares the file where the Web Share API can share files, else downloads it.
async function checkGallery(page, player, shots) {
  let s = await player.waitFor('the kept picture after the reload', (st) => st.ready && st.pictures === 1, 20);
  const names = await page.evaluate(() => window.sbPictures());
  check(names.length === 1 && /^level-1-\d{8}T\d{6}Z\.png$/.test(names[0]), 'one picture of level 1 in IndexedDB', names);
  await player.tap('gallery');
  s = await player.waitFor('the gallery with its thumbnail', (st) => st.layout.panels.gallery && st.layout.panels.gallery.open &&
    st.galleryCells === 1 && st.galleryCell0Loaded && st.controls.galleryCell0.tappable, 10);
  checkLayout(s, 'gallery', PHONE.viewport.width, PHONE.viewport.height);
  await page.screenshot({ path: shots('08-gallery.png') });
  await player.tap('galleryCell0');
  s = await player.waitFor('the picture large', (st) => st.controls.gallerySave.tappable && st.controls.galleryViewerClose.tappable, 10);
  checkLayout(s, 'gallery picture', PHONE.viewport.width, PHONE.viewport.height);
  await page.screenshot({ path: shots('09-gallery-picture.png') });

  // No Web Share API (desktop Chromium): a download of the PNG.
  await page.evaluate(() => {
    for (const k of ['share', 'canShare']) {
      try { delete Navigator.prototype[k]; } catch (e) { /* not there */ }
      Object.defineProperty(navigator, k, { configurable: true, value: undefined });
    }
  });
  const download = page.waitForEvent('download', { timeout: 10000 });
  await player.tap('gallerySave');
  const file = await download;
  check(file.suggestedFilename() === 'sketchbloom-' + names[0], 'the download is the picture', file.suggestedFilename());
  const bytes = fs.readFileSync(await file.path());
  check(bytes.length > 1000 && bytes.slice(1, 4).toString() === 'PNG', 'the downloaded file is a PNG', bytes.length);
  await player.waitFor('the download to be told', (st) => st.galleryStatus === 'Saved to your downloads', 10);

  // A phone that shares files: the share sheet gets the PNG.
  await page.evaluate(() => {
    window.sbShared = null;
    Object.defineProperty(navigator, 'canShare', { configurable: true, value: (d) => !!(d && d.files && d.files.length) });
    Object.defineProperty(navigator, 'share', { configurable: true, value: async (d) => {
      window.sbShared = d.files.map((f) => ({ name: f.name, type: f.type, size: f.size }));
    } });
  });
  await player.tap('gallerySave');
  await player.waitFor('the share to be told', (st) => st.galleryStatus === 'Shared', 10);
  const shared = await page.evaluate(() => window.sbShared);
  check(shared && shared.length === 1 && shared[0].type === 'image/png' && shared[0].size > 1000 &&
    shared[0].name === 'sketchbloom-' + names[0], 'the share sheet gets the PNG', shared);

  await player.tap('galleryViewerClose');
  await player.tap('galleryClose');
  await player.waitFor('the gallery to close', (st) => !st.layout.panels.gallery && st.controls.gallery.tappable, 10);
}

async function main() {
  const opts = args();
  fs.mkdirSync(opts.out, { recursive: true });
  const shots = (name) => path.join(opts.out, name);
  const server = await serve(opts.server, path.resolve(opts.page), path.join(opts.out, 'bytes.log'));
  const url = server.url;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const figures = { payload: payload(opts.page) };
  const logs = [];
  try {
    if (opts.only === 'queue') {
      await queueAcrossReload(browser, url, shots, logs);
      fs.writeFileSync(path.join(opts.out, 'console.log'), logs.join('\n') + '\n');
      console.log('web e2e (queue only): analytics queued while the collector was down outlived a reload and arrived once');
      return;
    }
    const context = await browser.newContext(PHONE);
    // The vibration motor, as the page sees it.
    await context.addInitScript(() => {
      window.sbVibrations = [];
      navigator.vibrate = (ms) => { window.sbVibrations.push(ms); return true; };
    });
    const page = await context.newPage();
    page.on('console', (m) => logs.push(`[${m.type()}] ${m.text()}`));
    page.on('pageerror', (e) => logs.push(`[pageerror] ${e.message}`));
    const cdp = await context.newCDPSession(page);
    const player = new Player(page, cdp);

    // --- first visit: bytes, download bar, install criteria ---
    // Over a slow phone link (1.6 Mbit/s down, 750 kbit/s up, 150 ms), as a
    // first visit on a phone may well be.
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', SLOW_LINK);
    await page.goto(url);
    let s = await player.waitFor('the page to start', (st) => st.scene, 30);
    await page.screenshot({ path: shots('01-loading.png') });
    s = await player.waitFor('the loading animation to end', (st) => st.ready, 40);
    const times = await page.evaluate(() => window.sbTimes);
    figures.firstFrameMs = times.firstFrame;
    figures.startup = times;
    check(s.level === 1, 'a new player starts at level 1', s.level);
    const load = await page.evaluate(() => window.sbLoad);
    const steps = load.steps.map((x) => x[1]);
    check(load.received === load.total && steps[steps.length - 1] === 100, 'the download bar counts every byte', load);
    check(steps.filter((v) => v > 0 && v < 100).length >= 3, 'the download bar moves on the way', steps);

    await cdp.send('Network.emulateNetworkConditions', FULL_SPEED);

    // Measured before this test loads the manifest and icons itself.
    let worker = null;
    const until = Date.now() + 30000;
    while (!(worker = await workerState(page)).active || !worker.caches.includes('sketchbloom-' + worker.version)) {
      check(Date.now() < until, 'the service worker becomes active with its cache', worker);
      await page.waitForTimeout(100);
    }
    const first = bytesSince(server);
    figures.firstVisitBytes = first.total;
    figures.firstVisit = first.byPath;
    check(first.total <= 650 * 1000, 'the first visit transfers at most 650 kB', first);

    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]');
      const m = await (await fetch(link.href)).json();
      const icons = [];
      for (const icon of m.icons) {
        const img = new Image();
        img.src = new URL(icon.src, link.href).href;
        await img.decode();
        icons.push({ sizes: icon.sizes, purpose: icon.purpose, width: img.naturalWidth, height: img.naturalHeight });
      }
      const favicon = new Image();
      favicon.src = document.querySelector('link[rel=icon]').href;
      await favicon.decode();
      return { name: m.name, short: m.short_name, orientation: m.orientation, theme: m.theme_color,
        background: m.background_color, display: m.display, icons, favicon: favicon.naturalWidth };
    });
    check(manifest.name && manifest.short && manifest.orientation === 'portrait' && manifest.theme && manifest.background,
      'the manifest names the game, its orientation and colours', manifest);
    for (const size of [192, 512]) {
      const icon = manifest.icons.find((i) => i.purpose.includes('maskable') && i.width === size && i.height === size);
      check(icon && icon.sizes === size + 'x' + size, 'a ' + size + ' px maskable icon loads', manifest.icons);
    }
    check(manifest.favicon > 0, 'the favicon loads', manifest);

    // --- repeat visit and offline start, from the worker's cache ---
    const mark = bytesSince(server).mark;
    await page.reload();
    s = await player.waitFor('the page again', (st) => st.ready, 40);
    const repeat = bytesSince(server, mark);
    figures.repeatVisitBytes = repeat.total;
    figures.repeatVisit = repeat.byPath;
    // The browser may still look for a new service worker (sw.js), and the
    // remote values are asked of the site at each start; nothing else.
    const fromNetwork = Object.keys(repeat.byPath).filter((k) => !['/sw.js', '/remote_config.json'].includes(k.split(' ')[0]));
    check(fromNetwork.length === 0, 'a repeat visit takes none of the game\'s files from the network', repeat.byPath);
    await cdp.send('Network.emulateNetworkConditions', { ...FULL_SPEED, offline: true });
    await page.reload();
    s = await player.waitFor('the page to start offline', (st) => st.ready, 40);
    check(s.level === 1, 'offline, the game starts at level 1', s.level);

    await checkLayouts(page, player);

    // Headless Chromium lets sound start without a touch; a phone does not.
    // Suspended as a phone keeps it, the first touch must start it.
    const audioBefore = await page.evaluate(async () => {
      await Module.sbAudio.ctx.suspend();
      return Module.sbAudio.ctx.state;
    });
    check(audioBefore === 'suspended', 'the sound can wait for a touch', audioBefore);

    // --- level 1 (its first outline offline) ---
    const outlines = s.outlineCount;
    const areas = s.areaCount;
    check(outlines > 0 && areas > 0, 'level 1 has outlines and areas', { outlines, areas });
    for (let i = 0; i < outlines; ++i) {
      await player.traceOutline(i === 0 ? async () => {
        // The finger is still down: the sound must start now, not at the lift.
        const state = await page.evaluate(() => new Promise((r) => {
          const until = performance.now() + 2000;
          const look = () => (Module.sbAudio.ctx.state === 'running' || performance.now() > until
            ? r(Module.sbAudio.ctx.state) : requestAnimationFrame(look));
          look();
        }));
        check(state === 'running', 'the first touchstart starts the sound', state);
      } : null);
      if (i === 0) {
        await page.screenshot({ path: shots('02-first-outline-offline.png') });
        const audio = await page.evaluate(() => ({ state: Module.sbAudio.ctx.state, queued: Module.sbAudio.end }));
        check(audio.queued > 0, 'the mix is queued', audio);
        const pulses = await page.evaluate(() => window.sbVibrations);
        check(pulses.length > 0 && pulses.every((ms) => ms >= 0), 'tracing vibrates through navigator.vibrate', pulses);
        await cdp.send('Network.emulateNetworkConditions', FULL_SPEED);
      }
    }
    const traced = ink(await page.screenshot());
    let areaZero = null;
    figures.contextLoss = [];
    for (let i = 0; i < areas; ++i) {
      if (i === 0) {
        const offer = await player.waitFor('the colours on offer', (st) => st.drawMode === 1 && st.controls.color2.tappable, 20);
        checkLayout(offer, 'colours on offer', PHONE.viewport.width, PHONE.viewport.height);
      }
      // Each area loses the WebGL context halfway, as a phone does when the
      // GPU is taken back: it must come back drawn (the outlines, the paint
      // so far, finished areas filled) and play goes on.
      const lose = async () => {
        const before = await page.screenshot();
        await page.evaluate(() => {
          window.sbLoseContext = Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
          window.sbLoseContext.loseContext();
        });
        await player.waitFor('the context to be lost', (st) => st.contextLost, 10);
        await page.evaluate(() => window.sbLoseContext.restoreContext());
        await player.waitFor('the context to come back', (st) => !st.contextLost && st.canDraw, 10);
        for (let f = 0; f < 5; ++f) await player.frame();
        const after = await page.screenshot({ path: shots(`04-area-${i}-after-context-loss.png`) });
        fs.writeFileSync(shots(`04-area-${i}-before-context-loss.png`), before);
        const inkBefore = ink(before), inkAfter = ink(after);
        const st = player.state;
        const reached = st.area.authored.filter((p) => !st.area.points.some((q) => q[0] === p[0] && q[1] === p[1]));
        const loss = {
          area: i,
          darkBefore: inkBefore.dark,
          darkAfter: inkAfter.dark,
          paintKept: shareNear(after, reached, st.colors[i % 3], PHONE.deviceScaleFactor),
          reached: reached.length,
          finishedFilled: areaZero ? shareNear(after, areaZero.authored, areaZero.picked, PHONE.deviceScaleFactor) : null,
        };
        figures.contextLoss.push(loss);
        check(!inkAfter.flat && inkAfter.dark >= 0.9 * inkBefore.dark, 'after the lost context the outlines are drawn again', loss);
        if (reached.length >= 3) check(loss.paintKept >= 0.6, 'after the lost context the current area keeps its paint', loss);
        if (areaZero) check(loss.finishedFilled >= 0.6, 'after the lost context a finished area shows filled', loss);
      };
      const painted = await player.colorArea(i % 3, lose);
      if (i === 0) {
        areaZero = painted;
        fs.writeFileSync(shots('03-first-area-painted.png'), painted.shot);
        const share = shareNear(painted.shot, painted.authored, painted.picked, PHONE.deviceScaleFactor);
        figures.firstAreaPaintedShare = share;
        check(share >= 0.6, 'the rubbed area shows the picked colour at its coverage points', { share, picked: painted.picked });
      }
    }
    check(figures.contextLoss.length === areas && figures.contextLoss.some((l) => l.reached >= 3) && areas > 1,
      'the context was lost mid-painting with paint to keep and with a finished area', figures.contextLoss);
    check(traced.dark > 0, 'the traced outlines show', traced);
    s = await player.waitFor('the win panel', (st) => st.won, 20);
    s = await player.waitFor('the picture of the win to be kept', (st) => st.pictures === 1, 20);
    s = await player.waitFor('the next button', (st) => st.controls.next.tappable, 10);
    checkLayout(s, 'win', PHONE.viewport.width, PHONE.viewport.height);
    await page.screenshot({ path: shots('05-win.png') });
    figures.frameMs = summarizeFrames(player.frameSamples);

    const won = await readStore(page);
    check(storedLevel(won.text) === 1, 'the win is saved at once, before any pause notice', storedLevel(won.text));
    await player.tap('next');
    s = await player.waitFor('level 2 to begin', (st) => st.level === 2 && st.ready && st.drawMode === 0 && st.canDraw, 30);
    await page.screenshot({ path: shots('06-level-2.png') });
    const before = await readStore(page);
    check(storedLevel(before.text) === 2, 'the level start saves the new level at once', storedLevel(before.text));
    // The record's save stamp has a one-second grain: the pause below must have something new to write.
    await page.waitForTimeout(1100);

    // --- pause, reload ---
    // A full storage first: the write fails, the stored text stays as it was,
    // and the next pause writes the record.
    await page.evaluate(() => {
      window.sbSetItem = Storage.prototype.setItem;
      Storage.prototype.setItem = function () { throw new DOMException('full', 'QuotaExceededError'); };
    });
    await hidePage(page);
    s = await page.evaluate(() => window.sbState());
    check(s.paused && s.hidden, 'hiding the page is the pause notice', brief(s));
    const unchanged = await readStore(page);
    check(unchanged.text === before.text, 'a failed write leaves the stored text as it was');
    check(logs.some((l) => l.includes('failed; will try again')), 'a failed write is logged');
    await page.evaluate(() => { Storage.prototype.setItem = window.sbSetItem; });
    await showPage(page);
    s = await player.waitFor('the game to go on once shown', (st) => !st.paused && !st.hidden, 10);
    await hidePage(page);
    const saved = await readStore(page);
    check(storedLevel(saved.text) === 2, 'the pause wrote the player record to localStorage', saved.text);
    await page.reload();
    s = await player.waitFor('the reloaded page to be ready', (st) => st.ready, 40);
    check(s.level === 2, 'the progress came back after the reload', s.level);
    await page.screenshot({ path: shots('07-after-reload.png') });

    // --- an unreadable store ---
    // Planted from a page of the same origin without the game, after the
    // game's page has gone (its quit notice writes the store).
    await page.close();
    const fresh = await context.newPage();
    await fresh.goto(url + 'blank');
    await fresh.evaluate((key) => localStorage.setItem(key, '{ not a store'), STORE_KEY);
    await fresh.goto(url);
    const again = new Player(fresh, await context.newCDPSession(fresh));
    s = await again.waitFor('the page with an unreadable store', (st) => st.ready, 40);
    check(s.level === 1, 'an unreadable store starts a new player', s.level);
    const aside = await readStore(fresh);
    const kept = aside.keys.filter((k) => k.startsWith(STORE_KEY + '.corrupt-'));
    check(kept.length === 1, 'the unreadable text is kept aside under its own key', aside.keys);
    const keptText = await fresh.evaluate((k) => localStorage.getItem(k), kept[0]);
    check(keptText === '{ not a store', 'the kept text is the unreadable one', keptText);
    await checkGallery(fresh, again, shots);
    await context.close();

    await oneGamePerProfile(browser, url, shots, logs);
    await queueAcrossReload(browser, url, shots, logs);
    await checkRemoteValues(browser, url);
    await sideways(browser, url, shots, figures);
    await letterboxed(browser, url, shots, figures);
  } catch (e) {
    fs.writeFileSync(path.join(opts.out, 'console.log'), logs.join('\n') + '\n');
    throw e;
  } finally {
    await browser.close();
    server.child.kill();
  }
  fs.writeFileSync(path.join(opts.out, 'console.log'), logs.join('\n') + '\n');
  fs.writeFileSync(path.join(opts.out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log('web e2e: installed and offline, level 1 won with touches through a lost context, progress restored, its picture kept, shown and saved; ' +
    'a second tab took the game over, the first stopped writing, a tab killed after two wins kept both; ' +
    'analytics queued while the collector was down outlived a reload and arrived once; sideways and wide screens');
  console.log(JSON.stringify(figures, null, 2));
  console.log('screenshots in ' + opts.out);
}

// --- one game per profile ---
// Two tabs of one browser profile: the second shows the notice and, left at
// level 1, writes nothing over the level 2 the first has won; it takes the game
// over and plays the furthest level while the first stops writing. Then the
// playing tab wins two levels and its renderer is killed: a new tab starts
// with both wins.
async function oneGamePerProfile(browser, url, shots, logs) {
  const context = await browser.newContext(PHONE);
  const open = async (name) => {
    const page = await context.newPage();
    page.on('console', (m) => logs.push(`[tab ${name}] [${m.type()}] ${m.text()}`));
    page.on('pageerror', (e) => logs.push(`[tab ${name}] [pageerror] ${e.message}`));
    await page.goto(url);
    return { page, player: new Player(page, await context.newCDPSession(page)) };
  };
  const notice = (page) => page.evaluate(() => {
    const n = document.getElementById('sb-elsewhere');
    return n && n.isConnected ? n.textContent : null;
  });
  const tabState = (page) => page.evaluate(() => window.sbTabState());
  const storedNow = async (page) => storedLevel((await readStore(page)).text);

  const a = await open('A');
  let s = await a.player.waitFor('the first tab to be ready', (st) => st.ready, 40);
  check(s.level === 1 && (await notice(a.page)) === null && (await tabState(a.page)) === 'playing', 'the first tab plays',
    { level: s.level, state: await tabState(a.page) });
  const b = await open('B');
  await b.page.waitForFunction(() => window.sbTabState && window.sbTabState() === 'elsewhere', null, { timeout: 10000 });
  const text = await notice(b.page);
  check(text && text.includes('open in another tab'), 'the second tab shows the notice', text);
  await b.page.screenshot({ path: shots('10-second-tab-notice.png') });

  // The first tab wins level 1; the second, left at level 1, must not write over it.
  await a.page.bringToFront();
  await a.player.playLevel();
  await a.player.tap('next');
  await a.player.waitFor('level 2 in the first tab', (st) => st.level === 2 && st.ready, 40);
  check((await storedNow(a.page)) === 2, 'level 2 is saved as it starts', await storedNow(a.page));
  await b.page.waitForTimeout(1100);
  await hidePage(b.page);
  check((await storedNow(a.page)) === 2, 'the tab showing the notice writes nothing', await storedNow(a.page));
  check(logs.some((l) => l.startsWith('[tab B]') && l.includes('another tab')), 'the held-back write is logged');
  await showPage(b.page);

  // The second tab takes over and plays the furthest level; the first stops writing at once.
  await b.page.bringToFront();
  await Promise.all([b.page.waitForNavigation({ timeout: 20000 }), b.page.tap('#sb-play-here')]);
  s = await b.player.waitFor('the tab that took over to be ready', (st) => st.ready, 40);
  check(s.level === 2, 'the tab that took over shows the furthest level', s.level);
  check((await notice(b.page)) === null && (await tabState(b.page)) === 'playing', 'the tab that took over plays');
  await a.page.waitForFunction(() => window.sbTabState() === 'elsewhere', null, { timeout: 10000 });
  check(((await notice(a.page)) || '').includes('open in another tab'), 'the tab that lost the game shows the notice');
  await a.page.screenshot({ path: shots('11-first-tab-taken-over.png') });
  const held = await readStore(b.page);
  await a.page.waitForTimeout(1100);
  await hidePage(a.page); // its pause notice would save its record
  await a.page.close(); // and so would its quit notice
  check((await readStore(b.page)).text === held.text, 'the tab that lost the game writes nothing');

  // Two wins, then the renderer is killed: nothing but the saves at the win and level start can keep them.
  for (const level of [2, 3]) {
    check((await b.player.playLevel()) === level, 'the tab plays level ' + level);
    await b.player.tap('next');
    // From level 2 on, moving on goes through an interstitial.
    s = await b.player.waitFor('the next level or its interstitial', (st) => st.adOpen || st.level === level + 1, 20);
    if (s.adOpen) await b.player.tap('adClose');
    await b.player.waitFor('level ' + (level + 1) + ' to begin', (st) => st.level === level + 1 && st.ready, 40);
  }
  check((await storedNow(b.page)) === 4, 'both wins are saved without a pause', await storedNow(b.page));
  const crashed = new Promise((resolve) => b.page.once('crash', resolve));
  const cdp = await context.newCDPSession(b.page);
  cdp.send('Page.crash').catch(() => {});
  await crashed;
  const c = await open('C');
  s = await c.player.waitFor('a new tab after the crash', (st) => st.ready, 40);
  check(s.level === 4 && (await tabState(c.page)) === 'playing', 'a tab killed after two wins kept both', s.level);
  await c.page.screenshot({ path: shots('12-after-crash.png') });
  await context.close();
}

// --- the analytics queue across a reload ---
// A collector stub on its own loopback port (so the page's POSTs are
// cross-origin, as a real collector's are): while down it cuts every
// connection; up, it answers CORS and takes newline-delimited records.
function collectorStub() {
  const stub = { up: false, refused: 0, accepted: [], server: null, url: null };
  stub.server = http.createServer((req, res) => {
    if (!stub.up) {
      ++stub.refused;
      req.socket.destroy();
      return;
    }
    const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Methods': 'POST',
      'Access-Control-Allow-Headers': 'Content-Type' };
    if (req.method === 'OPTIONS') {
      res.writeHead(204, cors);
      res.end();
      return;
    }
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      for (const line of body.split('\n')) if (line) stub.accepted.push(JSON.parse(line));
      res.writeHead(200, cors);
      res.end('ok');
    });
  });
  return new Promise((resolve) => stub.server.listen(0, '127.0.0.1', () => {
    stub.url = 'http://127.0.0.1:' + stub.server.address().port + '/collect';
    resolve(stub);
  }));
}

// The records waiting in the page's storage, oldest first: [{key, id, record}].
function storedQueue(page) {
  return page.evaluate(() => {
    const out = [];
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      const m = /^sketchbloom\.queue\.(\d+)$/.exec(key);
      if (!m) continue;
      const value = localStorage.getItem(key);
      const tab = value.indexOf('\t');
      out.push({ n: Number(m[1]), key, id: value.slice(0, tab), record: JSON.parse(value.slice(tab + 1)) });
    }
    return out.sort((a, b) => a.n - b.n);
  });
}

// Level 1 is won while the collector is down; its records are in localStorage,
// not in the page's memory file system, so a reload keeps them. A second tab,
// which does not have the game, holds off. Then the collector answers: every
// kept record arrives once, and the storage empties.
async function queueAcrossReload(browser, url, shots, logs) {
  const stub = await collectorStub();
  const context = await browser.newContext(PHONE);
  await context.addInitScript((u) => { window.sbCollectorUrl = u; }, stub.url);
  const lines = { A: [], B: [] };
  const open = async (name) => {
    const page = await context.newPage();
    page.on('console', (m) => { lines[name].push(m.text()); logs.push(`[queue ${name}] [${m.type()}] ${m.text()}`); });
    page.on('pageerror', (e) => logs.push(`[queue ${name}] [pageerror] ${e.message}`));
    await page.goto(url);
    return { page, player: new Player(page, await context.newCDPSession(page)) };
  };
  const seen = (name, text) => lines[name].some((l) => l.includes(text));
  try {
    const a = await open('A');
    await a.player.waitFor('the page with a collector', (st) => st.ready, 40);
    check(seen('A', 'analytics and attribution records go to ' + stub.url), 'the page sends to the collector it was given');
    check((await a.player.playLevel()) === 1, 'level 1 is won while the collector is down');
    await a.player.waitFor('a failed delivery', () => stub.refused > 0 && seen('A', 'Analytics delivery: POST'), 30);
    const before = await storedQueue(a.page);
    const finish = before.find((q) => q.record.name === 'level_status' &&
      JSON.parse(q.record.parameters).action_name === '_finish');
    check(finish && JSON.parse(finish.record.parameters).level === '1', 'the win of level 1 waits in localStorage',
      before.map((q) => q.record.name));
    check(before.every((q) => q.id === q.record.record_id), 'each key holds its record under its id');

    await a.page.reload();
    await a.player.waitFor('the page after the reload', (st) => st.ready, 40);
    const afterReload = await storedQueue(a.page);
    const keptIds = new Set(afterReload.map((q) => q.id));
    check(before.every((q) => keptIds.has(q.id)), 'the reload keeps every queued record',
      { before: before.map((q) => q.id), after: [...keptIds] });
    check(seen('A', 'record(s) from an earlier run wait for delivery'), 'the reloaded page says it has them');

    // A second tab loads the same queue but shows the notice: it must not deliver.
    const b = await open('B');
    await b.page.waitForFunction(() => window.sbTabState && window.sbTabState() === 'elsewhere', null, { timeout: 10000 });
    await b.player.waitFor('the second tab to hold off', () => seen('B', 'Analytics delivery: another instance delivers'), 30);

    stub.up = true;
    await a.player.waitFor('the collector to have every kept record', () => {
      const got = new Set(stub.accepted.map((r) => r.record_id));
      return before.every((q) => got.has(q.id));
    }, 90); // the page's wait after failures grows to 64 s
    await a.page.waitForFunction(() => !Object.keys(localStorage).some((k) => /^sketchbloom\.queue\.\d+$/.test(k)),
      null, { timeout: 30000 });
    const count = {};
    for (const r of stub.accepted) count[r.record_id] = (count[r.record_id] || 0) + 1;
    const twice = Object.keys(count).filter((id) => count[id] > 1);
    check(twice.length === 0, 'every record arrives once', twice);
    const won = stub.accepted.find((r) => r.record_id === finish.id);
    check(won && won.name === 'level_status' && JSON.parse(won.parameters).level === '1',
      'the collector has the win of level 1 from before the reload', won);
    check(!seen('B', 'Analytics delivery: POST') && !seen('B', 'this instance delivers again'),
      'the tab without the game never posted');
    await a.page.screenshot({ path: shots('16-queue-delivered.png') });
  } finally {
    await context.close();
    stub.server.close();
  }
}

// A phone on its side: the notice over the paused game; upright again (with a
// notch and a home bar), play goes on inside the safe area.
async function sideways(browser, url, shots, figures) {
  const context = await browser.newContext({ ...PHONE, viewport: { width: 844, height: 390 } });
  const page = await context.newPage();
  const player = new Player(page, await context.newCDPSession(page));
  await page.goto(url);
  let s = await player.waitFor('the sideways page to start', (st) => st.scene && st.frame > 0, 40);
  await page.waitForTimeout(200);
  s = await page.evaluate(() => window.sbState());
  await page.screenshot({ path: shots('13-sideways.png') });
  check(s.turnNotice && s.covered && s.paused, 'a phone on its side shows the notice over the paused game', brief(s));
  // Upright with a notch and a home bar: the play area and every control stay inside the safe area.
  const insets = { top: 47, bottom: 34, left: 0, right: 0 };
  await player.cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
  await page.setViewportSize(PHONE.viewport);
  s = await player.waitFor('play to go on upright', (st) => !st.paused && !st.turnNotice && st.ready && st.canDraw, 40);
  s = await player.waitFor('the play area inside the safe area', (st) => st.canvas.y === insets.top, 10);
  const safe = { x: insets.left, y: insets.top, right: PHONE.viewport.width - insets.right, bottom: PHONE.viewport.height - insets.bottom };
  check(s.canvas.x >= safe.x && s.canvas.y >= safe.y && s.canvas.x + s.canvas.width <= safe.right &&
    s.canvas.y + s.canvas.height <= safe.bottom, 'the play area keeps inside the safe-area insets', { canvas: s.canvas, safe });
  check(s.layout && s.layout.controls.length >= 3, 'the page reports its controls', brief(s));
  for (const c of s.layout.controls) {
    const [x, y, w, h] = c.box;
    const page = [x + s.canvas.x, y + s.canvas.y];
    check(page[0] >= safe.x - 0.5 && page[1] >= safe.y - 0.5 && page[0] + w <= safe.right + 0.5 && page[1] + h <= safe.bottom + 0.5,
      c.name + ' inside the safe-area insets', { box: c.box, canvas: s.canvas, safe });
  }
  figures.safeArea = { insets, canvas: s.canvas, controls: s.layout.controls.length };
  const from = s.pencil;
  await player.touch('touchStart', [player.rest()]);
  s = await player.waitFor('the pencil to move upright', (st) => st.pencil && Math.hypot(st.pencil[0] - from[0], st.pencil[1] - from[1]) > 5, 20);
  await player.touch('touchEnd', []);
  await page.screenshot({ path: shots('14-upright-again.png') });
  await context.close();
}

// A wide desktop window: a portrait play area, centred, the picture as tall
// as in a portrait window of the same height.
async function letterboxed(browser, url, shots, figures) {
  const context = await browser.newContext({ viewport: { width: 450, height: 800 }, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const player = new Player(page, await context.newCDPSession(page));
  await page.goto(url);
  let s = await player.waitFor('the portrait window', (st) => st.ready && st.cssPerUnit > 0, 40);
  const portrait = s.cssPerUnit;
  await page.setViewportSize({ width: 1280, height: 800 });
  s = await player.waitFor('the wide window', (st) => st.ready && st.canvas.width < 1280, 20);
  for (let f = 0; f < 5; ++f) s = await player.frame();
  await page.screenshot({ path: shots('15-wide-window.png') });
  figures.wideWindow = { portraitCssPerUnit: portrait, wideCssPerUnit: s.cssPerUnit, canvas: s.canvas };
  check(s.cssPerUnit >= 0.8 * portrait, 'a wide window keeps the picture at least 80 % of its portrait height', figures.wideWindow);
  check(Math.abs(s.canvas.x + s.canvas.width / 2 - 640) <= 1, 'the play area is centred', s.canvas);
  await context.close();
}

function summarizeFrames(samples) {
  if (!samples.length) return null;
  const means = samples.map((f) => f.mean).sort((a, b) => a - b);
  const intervals = samples.map((f) => f.interval).sort((a, b) => a - b);
  const median = (v) => v[Math.floor(v.length / 2)];
  return {
    insideFrameMedianMs: median(means),
    insideFrameMaxMs: Math.max(...samples.map((f) => f.max)),
    betweenFramesMedianMs: median(intervals),
  };
}

// The page measurements (bench/web) drive the page with the same player.
module.exports = { Player, serve, findChromium, PHONE };

if (require.main === module) {
  main().then(
    () => process.exit(0),
    (e) => {
      console.error(e instanceof Failure ? 'web e2e FAILED: ' + e.message : e);
      process.exit(1);
    }
  );
}
