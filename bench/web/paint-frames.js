// Painting frame intervals of the page in headless Chromium, side by side in
// one run: a 390 x 844 phone at device pixel ratio 1, at ratio 3 with the
// drawable size uncapped (every device pixel, as before the cap) and at ratio
// 3 with the page's own cap. Each configuration's page traces level 1's
// outlines and waits, hidden (its loop stopped); then the pages take short
// turns, round after round, each rubbing the first area in circles while it
// records the time between animation frames, so that the machine's load
// falls on all of them alike.
//
//   node paint-frames.js --page <page folder> [--rounds N] [--seconds S] [--out figures.json]
'use strict';

const fs = require('fs');
const path = require('path');
const { chromium } = require('playwright-core');
const { Player, serve, findChromium, PHONE } = require('../../tests/web/e2e.js');

const CONFIGS = [
  { name: 'ratio 1', dpr: 1, resolution: null },
  { name: 'ratio 3, every device pixel (before)', dpr: 3, resolution: { maxRatio: 3, pixelBudget: 0 } },
  { name: 'ratio 3, capped (after)', dpr: 3, resolution: null },
];

function args() {
  const out = { page: null, rounds: 6, seconds: 2, out: null };
  const a = process.argv.slice(2);
  for (let i = 0; i < a.length; ++i) {
    if (a[i] === '--page') out.page = a[++i];
    else if (a[i] === '--rounds') out.rounds = Number(a[++i]);
    else if (a[i] === '--seconds') out.seconds = Number(a[++i]);
    else if (a[i] === '--out') out.out = a[++i];
  }
  if (!out.page) throw new Error('usage: node paint-frames.js --page DIR [--rounds N] [--seconds S] [--out FILE]');
  return out;
}

// A page of this configuration, traced and with the first area ready to paint.
async function open(browser, url, config) {
  const context = await browser.newContext({ ...PHONE, deviceScaleFactor: config.dpr });
  await context.addInitScript((r) => { if (r) window.sbResolution = r; }, config.resolution);
  const page = await context.newPage();
  const player = new Player(page, await context.newCDPSession(page));
  await page.goto(url);
  let s = await player.waitFor('the page', (st) => st.ready, 60);
  for (let i = 0; i < s.outlineCount; ++i) await player.traceOutline();
  await player.waitFor('the colour buttons', (st) => st.drawMode === 1 && st.controls.color0.tappable, 30);
  await player.tap('color0');
  s = await player.waitFor('painting', (st) => st.canDraw && st.area, 20);
  return { context, page, player, screen: s.screen };
}

// The page's visibility as the browser would report it (the loop stops while hidden).
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Rubs in circles for `seconds`, one move a frame; the page times the frames.
async function rub(p, seconds) {
  const { page, player } = p;
  const [cx, cy] = player.state.area.center;
  await page.evaluate(() => {
    window.sbIntervals = [];
    let last = 0;
    window.sbRecording = true;
    const tick = (t) => {
      if (last) window.sbIntervals.push(t - last);
      last = t;
      if (window.sbRecording) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const until = Date.now() + seconds * 1000;
  let a = 0;
  await player.touch('touchStart', [[cx + 30, cy]]);
  while (Date.now() < until) {
    a += 0.35;
    await player.touch('touchMove', [[cx + 30 * Math.cos(a), cy + 30 * Math.sin(a)]]);
    await player.frame();
  }
  await player.touch('touchEnd', []);
  return page.evaluate(() => { window.sbRecording = false; return window.sbIntervals; });
}

function summary(values) {
  const v = values.slice().sort((x, y) => x - y);
  const at = (q) => v[Math.min(v.length - 1, Math.floor(q * v.length))];
  const mean = v.reduce((s, x) => s + x, 0) / v.length;
  return { frames: v.length, medianMs: at(0.5), meanMs: mean, p90Ms: at(0.9), fps: 1000 / mean };
}

async function main() {
  const opts = args();
  const server = await serve(path.join(__dirname, '..', '..', 'platform', 'web', 'serve_page.py'), path.resolve(opts.page),
    path.join(require('os').tmpdir(), 'paint-frames-bytes.log'));
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const results = CONFIGS.map((c) => ({ name: c.name, dpr: c.dpr, intervals: [], screen: null }));
  const pages = [];
  try {
    // Every configuration traced and ready, then paused (hidden) but the one
    // being measured, in short turns.
    for (let i = 0; i < CONFIGS.length; ++i) {
      const p = await open(browser, server.url, CONFIGS[i]);
      results[i].screen = p.screen;
      await rub(p, 1); // warm up: first strokes, shader builds
      await setHidden(p.page, true);
      pages.push(p);
    }
    for (let round = 0; round < opts.rounds; ++round) {
      for (let i = 0; i < CONFIGS.length; ++i) {
        const p = pages[i];
        await setHidden(p.page, false);
        await rub(p, 0.3);
        results[i].intervals.push(...(await rub(p, opts.seconds)));
        await setHidden(p.page, true);
      }
    }
  } finally {
    await browser.close();
    server.child.kill();
  }
  const figures = results.map((r) => ({ name: r.name, dpr: r.dpr, drawable: r.screen, ...summary(r.intervals) }));
  const base = figures[0].meanMs;
  for (const f of figures) f.vsRatio1 = f.meanMs / base;
  const text = JSON.stringify({ rounds: opts.rounds, secondsEach: opts.seconds, figures }, null, 2);
  if (opts.out) fs.writeFileSync(opts.out, text + '\n');
  console.log(text);
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
