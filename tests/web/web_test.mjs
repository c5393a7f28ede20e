// The web build in Debian's chromium, as a phone: 390x844 CSS px at DPR 3
// with touch, then the same page turned to landscape (844x390). Serves the
// site itself on 127.0.0.1 and drives the game through window.daAutomation.
//
//   node web_test.mjs --site build/web/site [--shots docs/screenshots] [--results FILE] [--chromium PATH]
//
// Exits non-zero when a check fails. A check the build cannot support yet
// (no window module: nothing reads taps; no audio device: nothing to
// unlock) is reported as SKIP with the reason, never as a pass.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';

function arg(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const site = path.resolve(arg('site', 'build/web/site'));
const shots = path.resolve(arg('shots', 'docs/screenshots'));
const resultsFile = arg('results', null);
fs.mkdirSync(shots, { recursive: true });
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`web_test: no ${site}/index.html; build the web preset first`);
  process.exit(2);
}

// ------------------------------------------------------------ static server
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png' };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const file = path.join(site, decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname));
  if (!file.startsWith(site + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404).end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream',
    'Cache-Control': 'no-store' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;

// ------------------------------------------------------------ checks
const checks = [];
function check(name, ok, detail) {
  checks.push({ name, result: ok ? 'pass' : 'fail', detail });
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail !== undefined ? ' — ' + JSON.stringify(detail) : ''}`);
}
function skip(name, why) {
  checks.push({ name, result: 'skip', detail: why });
  console.log(`SKIP ${name} — ${why}`);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(fn, ms = 30000) {
  const t0 = Date.now();
  for (;;) {
    const v = await fn();
    if (v || Date.now() - t0 > ms) return v;
    await sleep(50);
  }
}

function findChromium() {
  const given = arg('chromium', process.env.CHROMIUM);
  if (given) return given;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH: install Debian package chromium (tools/build-web-deps.sh does)');
}

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'da-web-test-'));
const args = [
  // WebGL 2 without a GPU: ANGLE on SwiftShader.
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
  // Audio only after a user activation, as on a phone.
  '--autoplay-policy=document-user-activation-required',
  // Only loopback is reachable: keep chromium's own traffic off.
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--disable-quic', '--disable-default-apps',
];
if (process.getuid?.() === 0) args.push('--no-sandbox'); // chromium refuses to run as root otherwise
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, userDataDir, args });

const mobileUA = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/130.0 Mobile Safari/537.36';
const portrait = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false };
const landscape = { ...portrait, width: 844, height: 390, isLandscape: true };

async function open(ctx, { before } = {}) {
  const page = await ctx.newPage();
  await page.emulate({ viewport: portrait, userAgent: mobileUA });
  const log = { console: [], errors: [] };
  page.on('console', (m) => log.console.push(m.text()));
  page.on('pageerror', (e) => log.errors.push(e.message));
  page.on('requestfailed', (r) => log.errors.push(`request failed: ${r.url()}`));
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(base, { waitUntil: 'load' });
  return { page, log };
}
// Runs a function in the page without counting as a user gesture (puppeteer's
// page.evaluate does count, which would unlock audio before any tap).
const sessions = new WeakMap();
async function js(page, fn, ...params) {
  if (!sessions.has(page)) sessions.set(page, await page.createCDPSession());
  const r = await sessions.get(page).send('Runtime.evaluate', {
    expression: `(${fn})(...${JSON.stringify(params)})`, returnByValue: true, awaitPromise: true, userGesture: false });
  if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description ?? r.exceptionDetails.text);
  return r.result.value;
}
const automation = (page, req) => js(page, (r) => JSON.parse(window.daAutomation(JSON.stringify(r))), req);
const firstFrame = (page) => until(() => js(page, () => window.Module?.daFirstFrameMs ?? 0));
const visible = (page, sel) => js(page, (s) => {
  const el = document.querySelector(s);
  return !!el && getComputedStyle(el).display !== 'none' && el.getBoundingClientRect().width > 0;
}, sel);

// A screenshot judged inside the browser: fails a blank frame (one colour over
// 95 %) and an unfinished one (fewer than 3 colours over 0.1 %, e.g. the
// loading screen).
async function judgeShot(page, file) {
  const png = await page.screenshot({ path: file });
  return js(page, async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const buckets = new Map();
    for (let i = 0; i < px.length; i += 4) {
      const k = ((px[i] >> 4) << 8) | ((px[i + 1] >> 4) << 4) | (px[i + 2] >> 4);
      buckets.set(k, (buckets.get(k) || 0) + 1);
    }
    const n = px.length / 4;
    const shares = [...buckets.values()].map((v) => v / n).sort((a, b) => b - a);
    return { size: [c.width, c.height], colours: shares.filter((s) => s >= 0.001).length, top: +shares[0].toFixed(3) };
  }, Buffer.from(png).toString('base64'));
}
const goodShot = (s) => s.colours >= 3 && s.top <= 0.95;

const results = { chromium: await browser.version(), checks };
let status = 0;
try {
  // ---------------------------------------------------------- first visit, portrait
  const ctx = browser.defaultBrowserContext();
  const { page, log } = await open(ctx);
  const t = await firstFrame(page);
  results.first_frame_ms = Math.round(t);
  check('page loads and draws a first frame', t > 0 && log.errors.length === 0, { first_frame_ms: results.first_frame_ms, errors: log.errors });
  const web = await automation(page, { op: 'web' });
  results.renderer = web.renderer;
  check('automation answers from the page', web.ok === true && web.frames > 0, web);
  check('portrait shows the turn-your-phone hint', await visible(page, '#turn'));
  check('loading screen gone', !(await visible(page, '#loading')));
  await judgeShot(page, path.join(shots, 'web-portrait.png'));

  // ---------------------------------------------------------- landscape
  await page.setViewport(landscape);
  await sleep(700);
  check('landscape hides the hint', !(await visible(page, '#turn')));
  const canvas = await js(page, () => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return { css: [r.width, r.height], buffer: [c.width, c.height], dpr: devicePixelRatio };
  });
  const fits = Math.abs(canvas.buffer[0] - canvas.css[0] * canvas.dpr) <= 2 && Math.abs(canvas.buffer[1] - canvas.css[1] * canvas.dpr) <= 2;
  check('canvas fills the screen in device pixels', canvas.css[0] === 844 && canvas.css[1] === 390 && fits, canvas);
  // A splash screen may come first: give the game a few seconds to draw.
  let shot;
  for (let i = 0; i < 10 && !(shot && goodShot(shot)); i++) {
    if (shot) await sleep(1000);
    shot = await judgeShot(page, path.join(shots, 'web-landscape.png'));
  }
  check('the canvas shows a drawn frame (not blank, not loading)', goodShot(shot), shot);
  results.fps = await js(page, () => new Promise((done) => {
    let n = 0;
    const t0 = performance.now();
    const tick = (now) => (++n, now - t0 < 2000 ? requestAnimationFrame(tick) : done(+(n * 1000 / (now - t0)).toFixed(1)));
    requestAnimationFrame(tick);
  }));
  const f0 = (await automation(page, { op: 'web' })).frames;
  await sleep(500);
  const f1 = (await automation(page, { op: 'web' })).frames;
  check('the game loop keeps running', f1 > f0, { frames_in_500ms: f1 - f0, raf_fps: results.fps });

  // ---------------------------------------------------------- taps and audio
  const audioState = () => js(page, () => window.Module?.SDL2?.audioContext?.state ?? 'none');
  const audioBefore = await audioState();
  // downs: what SDL received from the page; presses: what the game's input
  // state kept (an overlay on top, e.g. an advert card, may swallow a press,
  // but nothing may double one).
  const pointer = async () => {
    const w = await automation(page, { op: 'web' });
    return { downs: w.downs, presses: w.presses };
  };
  const taps = [];
  for (const [x, y] of [[422, 195], [200, 300]]) {
    const before = await pointer();
    await page.touchscreen.tap(x, y);
    await until(async () => (await pointer()).downs > before.downs, 2000);
    await sleep(300); // a duplicate (a mouse event the browser derived from the touch) would be in by now
    const now = await pointer();
    taps.push({ downs: now.downs - before.downs, presses: now.presses - before.presses });
  }
  if (web.renderer === 'fallback') skip('a tap counts once', 'no window module in this build: nothing reads input yet');
  else check('a tap counts once', taps.every((t) => t.downs === 1 && t.presses <= 1), { per_tap: taps });
  const audioAfter = await audioState();
  if (audioBefore === 'none' && audioAfter === 'none') skip('audio runs after the first tap', 'the game opened no audio device');
  else check('audio suspended before a tap, running after', audioBefore === 'suspended' && audioAfter === 'running', { audioBefore, audioAfter });
  const fullscreen = await js(page, () => window.Module.daFullscreen ?? null);
  check('the first tap asks for fullscreen', fullscreen !== null, fullscreen);
  await page.screenshot({ path: path.join(shots, 'web-landscape-after-taps.png') });

  // ---------------------------------------------------------- automation and store
  const scene = await automation(page, { op: 'scene' });
  check('scene round trip', scene.ok === true && Number.isInteger(scene.index) && typeof scene.name === 'string', scene);
  const bad = await js(page, () => [window.daAutomation('not json'), window.daAutomation('{"op":"no_such_op"}')].map(JSON.parse));
  check('bad requests get one error answer each', bad.every((a) => a.ok === false && typeof a.error === 'string'), bad);
  const entries = (a) => Object.fromEntries((a.keys || []).map((k) => [k.key, k.value]));
  const visits = (entries(await automation(page, { op: 'store' })).web_test_visits ?? 0) + 1;
  const text = `visit ${visits}: Fahrschule ✓ 駐車`; // non-ASCII crosses the JS/C++ bridge
  const set = [await automation(page, { op: 'store_set', key: 'web_test_visits', type: 'int', value: visits }),
    await automation(page, { op: 'store_set', key: 'web_test_text', type: 'text', value: text })];
  check('store_set accepted', set.every((a) => a.ok === true), set);
  check('storage on IndexedDB', (await automation(page, { op: 'web' })).storage === true);
  const synced = await until(() => js(page, () => {
    const s = window.Module.daStorage;
    return !s.busy && s.syncs > 0 ? s : null;
  }), 10000);
  check('writes synced to IndexedDB without errors', synced && synced.errors === 0, synced);

  await page.reload({ waitUntil: 'load' });
  check('the reloaded page draws a first frame', (await firstFrame(page)) > 0);
  const after = entries(await automation(page, { op: 'store' }));
  const kept = after.web_test_visits === visits && after.web_test_text === text;
  const why = kept ? {} : { storage: await js(page, () => window.Module.daStorage),
    log: ((await automation(page, { op: 'log' })).lines || []).filter((l) => l.level !== 'info' && l.level !== 'debug') };
  check('the store keeps its values across a reload', kept,
    { wanted: { visits, text }, got: { visits: after.web_test_visits, text: after.web_test_text }, ...why });
  await page.close();

  // ---------------------------------------------------------- without IndexedDB
  {
    const c = await browser.createBrowserContext();
    const { page: p } = await open(c, { before: () => Object.defineProperty(window, 'indexedDB', { value: undefined }) });
    await firstFrame(p);
    const w = await automation(p, { op: 'web' });
    const notice = await js(p, () => document.getElementById('notice').textContent);
    const s = await automation(p, { op: 'store_set', key: 'k', type: 'int', value: 7 });
    const back = entries(await automation(p, { op: 'store' })).k;
    check('without storage: runs, says so once, keeps progress for the visit',
      w.ok && w.storage === false && /kept until you close/.test(notice) && s.ok && back === 7, { storage: w.storage, notice, back });
    await c.close();
  }

  // ---------------------------------------------------------- without WebGL 2
  {
    const c = await browser.createBrowserContext();
    const { page: p } = await open(c, {
      before: () => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
        };
      },
    });
    const msg = await until(() => js(p, () => {
      const e = document.getElementById('error');
      return getComputedStyle(e).display !== 'none' ? e.textContent : '';
    }), 5000);
    check('without WebGL 2: a clear message', /WebGL 2/.test(msg), msg);
    await p.screenshot({ path: path.join(shots, 'web-no-webgl2.png') });
    await c.close();
  }
} catch (e) {
  check('test ran to the end', false, String(e && e.stack || e));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
if (resultsFile) fs.writeFileSync(resultsFile, JSON.stringify(results, null, 2) + '\n');
const failed = checks.filter((c) => c.result === 'fail').length;
const skipped = checks.filter((c) => c.result === 'skip').length;
console.log(`web_test: ${checks.length - failed - skipped} passed, ${skipped} skipped, ${failed} failed`);
status = failed ? 1 : 0;
process.exit(status);
