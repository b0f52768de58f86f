// The page in headless Chromium on a phone-sized touch screen: waits for the
// loading animation, traces every outline of level 1 by holding a finger,
// paints every area by rubbing it, presses done, wins and moves on to level 2,
// then hides the page (the pause notice), reloads it and checks that the
// progress came back from localStorage. A store text that cannot be read must
// be kept aside and the game must start afresh. Screenshots go to the output
// folder; figures (payload, first frame, frame time) to figures.json there.
//
//   node e2e.js --page <folder with index.html> --out <folder>
'use strict';

const fs = require('fs');
const http = require('http');
const path = require('path');
const zlib = require('zlib');
const { chromium } = require('playwright-core');
const { PNG } = require('pngjs');

const STORE_KEY = 'sketchbloom.prefs';
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };

function args() {
  const out = { page: null, out: null };
  const a = process.argv.slice(2);
  for (let i = 0; i < a.length; ++i) {
    if (a[i] === '--page') out.page = a[++i];
    else if (a[i] === '--out') out.out = a[++i];
  }
  if (!out.page || !out.out) throw new Error('usage: node e2e.js --page DIR --out DIR');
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

// A static server on loopback for the page folder only.
function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (name === '/blank') {
      // A page of the same origin without the game (to plant a store text).
      res.writeHead(200, { 'Content-Type': 'text/html' });
      res.end('<!doctype html><title>blank</title>');
      return;
    }
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(path.resolve(root) + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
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

  async touch(type, points) {
    await this.cdp.send('Input.dispatchTouchEvent', {
      type,
      touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 4, radiusY: 4, force: 1 })),
    });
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
    return [PHONE.viewport.width * 0.5, PHONE.viewport.height * 0.45];
  }

  async traceOutline() {
    const start = await this.waitFor('an outline to trace', (s) => s.ready && s.drawMode === 0 && s.canDraw && !s.outlineCompleted);
    const index = start.outlineIndex;
    await this.touch('touchStart', [this.rest()]);
    await this.waitFor('the pencil to reach the end of outline ' + index, (s) => s.outlineDrawn, 60);
    await this.touch('touchEnd', []);
    await this.waitFor('the release to finish outline ' + index,
      (s) => s.outlineCompleted || s.outlineIndex !== index || s.drawMode !== 0, 10);
  }

  inRubArea([x, y]) {
    const w = PHONE.viewport.width, h = PHONE.viewport.height;
    return x > w * 0.12 && x < w * 0.88 && y > h * 0.18 && y < h * 0.7;
  }

  // Picks colour `k`, rubs until every coverage point is reached, and returns
  // what was on screen just before done was pressed.
  async colorArea(k) {
    await this.waitFor('the colour buttons', (s) => s.drawMode === 1 && s.controls['color' + k].tappable || s.ratePopup, 20);
    if (this.state.ratePopup) await this.tap('rateLater');
    await this.tap('color' + k);
    const picked = this.state.colors[k];
    let s = await this.waitFor('drawing to be enabled', (st) => st.canDraw && st.area);
    const index = s.areaIndex;
    const authored = s.area.authored;
    let finger = this.rest();
    await this.touch('touchStart', [finger]);
    const until = Date.now() + 120 * 1000;
    while (!s.area.covered) {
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
  let total = 0;
  for (const name of ['sketchbloom.js', 'sketchbloom.wasm', 'sketchbloom.data']) {
    const raw = fs.readFileSync(path.join(pageDir, name));
    const gz = zlib.gzipSync(raw, { level: 9 }).length;
    sizes[name] = { bytes: raw.length, gzip: gz };
    total += gz;
  }
  sizes.totalGzip = total;
  return sizes;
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
    let s = await player.waitFor('the ' + name + ' screen', (st) => st.screen[0] === vw * 2 && st.screen[1] === vh * 2, 10);
    s = await player.waitFor('the corner buttons at ' + name, (st) => st.controls.settings.tappable && st.controls.penSet.tappable, 10);
    check(checkLayout(s, name + ' tracing', vw, vh) >= 3, name + ': step back and the corner buttons take taps', s.layout.controls);
    for (const [open, close, panel] of [['settings', 'settingsClose', 'settings'], ['penSet', 'penSetClose', 'penSet']]) {
      await player.tap(open);
      s = await player.waitFor('the ' + panel + ' panel at ' + name, (st) => st.layout.panels[panel] && st.layout.panels[panel].open && st.controls[close].tappable, 10);
      checkLayout(s, name + ' ' + panel, vw, vh);
      await player.tap(close);
      await player.waitFor('the ' + panel + ' panel to close', (st) => !st.layout.panels[panel] && st.controls[open].tappable, 10);
    }
  }
  await page.setViewportSize(PHONE.viewport);
  await player.waitFor('the phone screen again', (st) => st.screen[0] === 780 && st.screen[1] === 1688, 10);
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
    const context = await browser.newContext(PHONE);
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
    await player.waitFor('the fetch outcome (' + c.name + ')', () => lines.some((l) => l.includes(c.line)), 10);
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

async function main() {
  const opts = args();
  fs.mkdirSync(opts.out, { recursive: true });
  const shots = (name) => path.join(opts.out, name);
  const server = await serve(path.resolve(opts.page));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const figures = { payload: payload(opts.page) };
  const logs = [];
  try {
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

    // --- start-up ---
    await page.goto(url);
    let s = await player.waitFor('the page to start', (st) => st.scene, 30);
    await page.screenshot({ path: shots('01-loading.png') });
    s = await player.waitFor('the loading animation to end', (st) => st.ready, 40);
    const times = await page.evaluate(() => window.sbTimes);
    figures.firstFrameMs = times.firstFrame;
    figures.startup = times;
    check(s.level === 1, 'a new player starts at level 1', s.level);
    check(s.screen[0] === 780 && s.screen[1] === 1688, 'the canvas has the screen\'s device pixels', s.screen);
    await checkLayouts(page, player);

    // Headless Chromium lets sound start without a touch; a phone does not.
    // Suspended as a phone keeps it, the first touch must start it.
    const audioBefore = await page.evaluate(async () => {
      await Module.sbAudio.ctx.suspend();
      return Module.sbAudio.ctx.state;
    });
    check(audioBefore === 'suspended', 'the sound can wait for a touch', audioBefore);

    // --- level 1 ---
    const outlines = s.outlineCount;
    const areas = s.areaCount;
    check(outlines > 0 && areas > 0, 'level 1 has outlines and areas', { outlines, areas });
    for (let i = 0; i < outlines; ++i) {
      await player.traceOutline();
      if (i === 0) {
        await page.screenshot({ path: shots('02-first-outline.png') });
        const audio = await page.evaluate(() => ({ state: Module.sbAudio.ctx.state, queued: Module.sbAudio.end }));
        check(audio.state === 'running' && audio.queued > 0, 'the first touch starts the sound and the mix is queued', audio);
        const pulses = await page.evaluate(() => window.sbVibrations);
        check(pulses.length > 0 && pulses.every((ms) => ms >= 0), 'tracing vibrates through navigator.vibrate', pulses);
      }
    }
    for (let i = 0; i < areas; ++i) {
      if (i === 0) {
        const offer = await player.waitFor('the colours on offer', (st) => st.drawMode === 1 && st.controls.color2.tappable, 20);
        checkLayout(offer, 'colours on offer', PHONE.viewport.width, PHONE.viewport.height);
      }
      const painted = await player.colorArea(i % 3);
      if (i === 0) {
        fs.writeFileSync(shots('03-first-area-painted.png'), painted.shot);
        const share = shareNear(painted.shot, painted.authored, painted.picked, PHONE.deviceScaleFactor);
        figures.firstAreaPaintedShare = share;
        check(share >= 0.6, 'the rubbed area shows the picked colour at its coverage points', { share, picked: painted.picked });
        await page.screenshot({ path: shots('04-first-area-done.png') });
      }
    }
    s = await player.waitFor('the win panel', (st) => st.won, 20);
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
    await context.close();

    await oneGamePerProfile(browser, url, shots, logs);
    await checkRemoteValues(browser, url);
  } catch (e) {
    fs.writeFileSync(path.join(opts.out, 'console.log'), logs.join('\n') + '\n');
    throw e;
  } finally {
    await browser.close();
    server.close();
  }
  fs.writeFileSync(path.join(opts.out, 'console.log'), logs.join('\n') + '\n');
  fs.writeFileSync(path.join(opts.out, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
  console.log('web e2e: level 1 won with touches, progress restored after pause and reload; ' +
    'a second tab took the game over, the first stopped writing, a tab killed after two wins kept both');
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

main().then(
  () => process.exit(0),
  (e) => {
    console.error(e instanceof Failure ? 'web e2e FAILED: ' + e.message : e);
    process.exit(1);
  }
);
