// Time from navigation to the first frame drawn, in headless Chromium on a
// 390 x 844 phone at device pixel ratio 3, over loopback (the page's own
// server, full speed), each load in a fresh browser context (an empty cache
// and no service worker: a first visit). The page's own marks
// (window.sbTimes, milliseconds since navigation began) give the steps; long
// tasks (50 ms or more) are counted until the first frame. With --base, a
// second page folder is loaded in turn with the first, load for load, so the
// machine's load falls on both alike.
//
//   node first-frame.js --page <page folder> [--base <page folder>] [--loads N] [--dpr R] [--out figures.json]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { serve, findChromium, PHONE } = require('../../tests/web/e2e.js');

function args() {
  const out = { page: null, base: null, loads: 7, dpr: 3, out: null };
  const a = process.argv.slice(2);
  for (let i = 0; i < a.length; ++i) {
    if (a[i] === '--page') out.page = a[++i];
    else if (a[i] === '--base') out.base = a[++i];
    else if (a[i] === '--loads') out.loads = Number(a[++i]);
    else if (a[i] === '--dpr') out.dpr = Number(a[++i]);
    else if (a[i] === '--out') out.out = a[++i];
  }
  if (!out.page) throw new Error('usage: node first-frame.js --page DIR [--base DIR] [--loads N] [--dpr R] [--out FILE]');
  return out;
}

async function loadOnce(browser, url, dpr) {
  const context = await browser.newContext({ ...PHONE, deviceScaleFactor: dpr, serviceWorkers: 'block' });
  await context.addInitScript(() => {
    window.sbLongTasks = [];
    try {
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.sbLongTasks.push([Math.round(e.startTime), Math.round(e.duration)]);
      }).observe({ type: 'longtask', buffered: true });
    } catch (e) {
    }
  });
  const page = await context.newPage();
  try {
    await page.goto(url);
    await page.waitForFunction(() => window.sbTimes && 'firstFrame' in window.sbTimes, null, { timeout: 60000 });
    await page.waitForTimeout(100); // the observer reports a task after it ends
    return await page.evaluate(() => ({
      times: window.sbTimes,
      longTasks: window.sbLongTasks.filter((t) => t[0] < window.sbTimes.firstFrame),
    }));
  } finally {
    await context.close();
  }
}

function median(values) {
  const v = values.slice().sort((x, y) => x - y);
  return v.length ? v[Math.floor((v.length - 1) / 2)] : NaN;
}

function summarise(name, runs) {
  const marks = {};
  for (const r of runs)
    for (const [k, t] of Object.entries(r.times)) (marks[k] = marks[k] || []).push(t);
  const medians = {};
  for (const [k, v] of Object.entries(marks)) medians[k] = Math.round(median(v));
  const longest = runs.map((r) => r.longTasks.reduce((m, t) => Math.max(m, t[1]), 0));
  return {
    name,
    loads: runs.length,
    firstFrameMs: medians.firstFrame,
    fastestFirstFrameMs: Math.round(Math.min(...runs.map((r) => r.times.firstFrame))),
    firstFrameEachMs: runs.map((r) => Math.round(r.times.firstFrame)),
    markMediansMs: medians,
    longTasksBeforeFirstFrame: median(runs.map((r) => r.longTasks.length)),
    longestTaskMs: median(longest),
  };
}

async function main() {
  const opts = args();
  const pages = [{ name: 'page', dir: opts.page }];
  if (opts.base) pages.unshift({ name: 'base', dir: opts.base });
  const servers = [];
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  const runs = pages.map(() => []);
  try {
    for (const p of pages)
      servers.push(await serve(path.join(__dirname, '..', '..', 'platform', 'web', 'serve_page.py'),
        path.resolve(p.dir), path.join(os.tmpdir(), `first-frame-${p.name}-${process.pid}.log`)));
    await loadOnce(browser, servers[0].url, opts.dpr); // warm up: the browser's own first start
    for (let i = 0; i < opts.loads; ++i)
      for (let k = 0; k < pages.length; ++k) runs[k].push(await loadOnce(browser, servers[k].url, opts.dpr));
  } finally {
    await browser.close();
    for (const s of servers) s.child.kill();
  }
  const figures = pages.map((p, k) => summarise(p.name, runs[k]));
  const result = { dpr: opts.dpr, viewport: PHONE.viewport, figures };
  if (figures.length === 2) result.ratio = figures[1].firstFrameMs / figures[0].firstFrameMs;
  const text = JSON.stringify(result, null, 2);
  if (opts.out) fs.writeFileSync(opts.out, text + '\n');
  console.log(text);
  for (const f of figures)
    console.log(`${f.name}: first frame ${f.firstFrameMs} ms after navigation (median of ${f.loads} loads at ` +
      `device pixel ratio ${opts.dpr}; fastest ${f.fastestFirstFrameMs} ms), ${f.longTasksBeforeFirstFrame} long ` +
      `tasks before it, longest ${f.longestTaskMs} ms`);
  if (result.ratio) console.log(`ratio page / base: ${result.ratio.toFixed(2)} (medians), ` +
    `${(figures[1].fastestFirstFrameMs / figures[0].fastestFirstFrameMs).toFixed(2)} (fastest)`);
}

main().then(() => process.exit(0), (e) => { console.error(e); process.exit(1); });
