// The web build in Debian's chromium, as a phone: 390x844 CSS px at DPR 3
// with touch, then the same page turned to landscape (844x390), where it
// plays the first playable by taps on the canvas: splash, privacy notice,
// main menu, gameplay start panel. Serves the site itself on 127.0.0.1 and
// reads the game through window.daAutomation, which only a page opened with
// ?automation=1 has. Further pages check the installable app (manifest,
// icons, service worker), offline play and updates, and that a page opened
// without the parameter keeps automation out of reach.
//
//   node web_test.mjs --site build/web/site [--shots build/web/shots] [--results FILE] [--chromium PATH]
//
// Exits non-zero when a check fails. A check the build cannot support yet
// (no window module: nothing reads taps; no audio device: nothing to
// unlock) is reported as SKIP with the reason, never as a pass.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

function arg(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}
const site = path.resolve(arg('site', 'build/web/site'));
const shots = path.resolve(arg('shots', 'build/web/shots'));
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const resultsFile = arg('results', null);
fs.mkdirSync(shots, { recursive: true });
if (!fs.existsSync(path.join(site, 'index.html'))) {
  console.error(`web_test: no ${site}/index.html; build the web preset first`);
  process.exit(2);
}

// ------------------------------------------------------------ static server
// serving.root: the site folder served; serving.files: single files served
// from elsewhere (a half-deployed build); serving.offline: every connection
// is dropped, as with the network gone. Each request is logged with what it got.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json' };
const serving = { root: site, files: {}, offline: false, log: [] };
const server = http.createServer((req, res) => {
  const url = new URL(req.url, 'http://x');
  const name = decodeURIComponent(url.pathname === '/' ? '/index.html' : url.pathname).slice(1);
  if (serving.offline) {
    serving.log.push({ name, status: 'dropped' });
    req.socket.destroy();
    return;
  }
  const file = serving.files[name] ?? path.join(serving.root, name);
  if (!file.startsWith(serving.root + path.sep) && !serving.files[name] || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    serving.log.push({ name, status: 404 });
    res.writeHead(404).end();
    return;
  }
  serving.log.push({ name, status: 200 });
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

async function open(ctx, { before, viewport = portrait, query = '?automation=1', intercept } = {}) {
  const page = await ctx.newPage();
  await page.emulate({ viewport, userAgent: mobileUA });
  if (intercept) {
    await page.setRequestInterception(true);
    page.on('request', intercept);
  }
  const log = { console: [], errors: [] };
  page.on('console', (m) => log.console.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => log.errors.push(e.message));
  page.on('requestfailed', (r) => log.errors.push(`request failed: ${r.url()}`));
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(base + query, { waitUntil: 'load' });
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
// A step's screenshot, retried for a second while a fade or a panel settles.
async function stepShot(page, name) {
  let s;
  for (let i = 0; i < 5 && !(s && goodShot(s)); i++) {
    if (s) await sleep(250);
    s = await judgeShot(page, path.join(shots, name));
  }
  return s;
}

const find = (page, p) => automation(page, { op: 'find', path: p });
const active = async (page, p) => (await find(page, p)).active === true;
// Polls the scene until it has that name (the game runs in real time here).
const waitScene = (page, name, ms = 20000) =>
  until(async () => {
    const s = await automation(page, { op: 'scene' });
    return s.name === name ? s : null;
  }, ms);
// downs: what SDL received from the page; presses: what the game's input
// state kept (an overlay on top, e.g. an advert card, may swallow a press,
// but nothing may double one).
const pointer = async (page) => {
  const w = await automation(page, { op: 'web' });
  return { downs: w.downs, ups: w.ups, presses: w.presses };
};
// A finger tap on the canvas at a point in drawable pixels (the automation
// protocol's units): CSS px = drawable px / the canvas's pixels per CSS px
// (the device pixel ratio, or 1 on software GL), plus the canvas's place on
// the page. Answers what the tap caused.
async function tapAt(page, x, y) {
  const box = await js(page, () => {
    const c = document.getElementById('canvas');
    const b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, ratio: c.width / b.width };
  });
  const before = await pointer(page);
  await page.touchscreen.tap(box.left + x / box.ratio, box.top + y / box.ratio);
  await until(async () => (await pointer(page)).downs > before.downs, 2000);
  await sleep(300); // a duplicate (a mouse event the browser derived from the touch) would be in by now
  const now = await pointer(page);
  return { downs: now.downs - before.downs, ups: now.ups - before.ups, presses: now.presses - before.presses };
}
const centre = (r) => [r.x + r.w / 2, r.y + r.h / 2];
// Taps a widget where the game lays it out (find's rect).
async function tapWidget(page, p) {
  const f = await find(page, p);
  if (!f.ok || !f.rect) throw new Error(`cannot tap ${p}: ${JSON.stringify(f)}`);
  return { path: p, ...(await tapAt(page, ...centre(f.rect))) };
}
// An advert card on screen: waits until it may close and taps its button.
async function closeAdvert(page) {
  const shown = await until(async () => {
    const a = await automation(page, { op: 'ads' });
    return a.on_show && a.on_show.can_close ? a.on_show : null;
  }, 15000);
  if (!shown) throw new Error('the advert card never offered its close button');
  const tap = await tapAt(page, ...centre(shown.button));
  const gone = await until(async () => !(await automation(page, { op: 'ads' })).on_show, 2000);
  return { path: 'advert close', ...tap, closed: gone };
}
const advertUp = async (page) => !!(await automation(page, { op: 'ads' })).on_show;
// Frames per second over a few seconds: the browser's animation callback and
// the game's own frames.
async function measureFps(page, ms = 3000) {
  const f0 = (await automation(page, { op: 'web' })).frames;
  const raf = await js(page, (span) => new Promise((done) => {
    let n = 0;
    const t0 = performance.now();
    const tick = (now) => (++n, now - t0 < span ? requestAnimationFrame(tick) : done({ n, ms: now - t0 }));
    requestAnimationFrame(tick);
  }), ms);
  const f1 = (await automation(page, { op: 'web' })).frames;
  return { raf_fps: +(raf.n * 1000 / raf.ms).toFixed(1), game_fps: +((f1 - f0) * 1000 / raf.ms).toFixed(1) };
}

// What a phone downloads, raw and gzipped (as a server would send it).
const download = { files: {}, bytes: 0, gzip_bytes: 0 };
for (const f of fs.readdirSync(site)) {
  const data = fs.readFileSync(path.join(site, f));
  const gz = zlib.gzipSync(data, { level: 9 }).length;
  download.files[f] = { bytes: data.length, gzip_bytes: gz };
  download.bytes += data.length;
  download.gzip_bytes += gz;
}
const results = { chromium: await browser.version(), download, checks };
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
  // Device pixels, except on software GL: one pixel per CSS pixel there.
  const density = web.high_dpi ? canvas.dpr : 1;
  const fits = Math.abs(canvas.buffer[0] - canvas.css[0] * density) <= 2 && Math.abs(canvas.buffer[1] - canvas.css[1] * density) <= 2;
  check(`canvas fills the screen at ${density} pixels a CSS pixel (${web.software_gl ? 'software GL' : 'GPU'})`,
    canvas.css[0] === 844 && canvas.css[1] === 390 && fits && web.high_dpi === !web.software_gl, { ...canvas, high_dpi: web.high_dpi });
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

  // The game logs "[level] module: text" to stderr; the page hands each line
  // to the console method of its level, so an info line is no error.
  const consoleType = { trace: 'debug', debug: 'debug', info: 'info', warning: 'warn', error: 'error', critical: 'error' };
  const logged = log.console.map((m) => ({ ...m, level: /^\[(\w+)\] /.exec(m.text)?.[1] })).filter((m) => m.level);
  const misfiled = logged.filter((m) => consoleType[m.level] !== (m.type === 'warning' ? 'warn' : m.type));
  check('log lines reach the console at their own level', logged.some((m) => m.level === 'info') && misfiled.length === 0,
    { lines: logged.length, info: logged.filter((m) => m.level === 'info').length, misfiled: misfiled.slice(0, 5) });
  const missing = serving.log.filter((r) => r.status !== 200);
  const favicon = await js(page, async () => {
    const r = await fetch(document.querySelector('link[rel="icon"]').href);
    const b = new DataView(await r.arrayBuffer());
    const sizes = [];
    for (let i = 0; i < b.getUint16(4, true); i++) sizes.push(b.getUint8(6 + 16 * i) || 256);
    return { status: r.status, type: r.headers.get('content-type'), ico: b.getUint16(2, true) === 1, sizes };
  });
  check('every file the page asks for exists, the favicon (16, 32, 48 px) too',
    missing.length === 0 && favicon.status === 200 && favicon.ico && favicon.sizes.join() === '16,32,48', { missing, favicon });

  // ---------------------------------------------------------- taps and audio
  const audioState = () => js(page, () => window.Module?.SDL2?.audioContext?.state ?? 'none');
  const audioBefore = await audioState();
  const taps = [];
  for (const [x, y] of [[422, 195], [200, 300]]) taps.push(await tapAt(page, x * density, y * density));
  if (web.renderer === 'fallback') skip('a tap counts once', 'no window module in this build: nothing reads input yet');
  else check('a tap counts once', taps.every((t) => t.downs === 1 && t.presses <= 1), { per_tap: taps });
  const audioAfter = await audioState();
  if (audioBefore === 'none' && audioAfter === 'none') skip('audio runs after the first tap', 'the game opened no audio device');
  else check('audio suspended before a tap, running after', audioBefore === 'suspended' && audioAfter === 'running', { audioBefore, audioAfter });
  const fullscreen = await js(page, () => window.Module.daFullscreen ?? null);
  check('the first tap asks for fullscreen', fullscreen !== null, fullscreen);
  await page.screenshot({ path: path.join(shots, 'web-landscape-after-taps.png') });

  // ---------------------------------------------------------- the first playable by taps
  if (web.renderer === 'fallback') {
    skip('the first playable by taps', 'no window module in this build: nothing reads input yet');
  } else {
    const widgetTaps = [];
    // The start-up scene hands over to the splash after its wait; the
    // splash's app-open advert card comes up over the privacy notice.
    const splash = await waitScene(page, 'splash');
    const splashShot = await stepShot(page, 'web-splash.png');
    check('the splash comes after the start-up scene, with the privacy notice under its advert',
      !!splash && goodShot(splashShot) && (await active(page, 'Canvas/privacyPanel')) && !(await active(page, 'Canvas/loadingPanel')),
      { scene: splash, shot: splashShot });
    if (await advertUp(page)) widgetTaps.push(await closeAdvert(page));
    const privacyShot = await stepShot(page, 'web-privacy.png');
    const entries = (a) => Object.fromEntries((a.keys || []).map((k) => [k.key, k.value]));
    const entriesNow = async () => Object.fromEntries(((await automation(page, { op: 'store' })).keys || []).map((k) => [k.key, k.value]));
    const privacyBefore = (await entriesNow()).privacy;
    check('the privacy notice shows until accepted', goodShot(privacyShot) && (await active(page, 'Canvas/privacyPanel')) && privacyBefore !== 1,
      { shot: privacyShot, privacy: privacyBefore ?? null });

    widgetTaps.push(await tapWidget(page, 'Canvas/privacyPanel/Ok'));
    const accepted = await until(async () => (await entriesNow()).privacy === 1, 3000);
    check('tapping OK stores privacy = 1 and shows the loading panel',
      accepted && !(await active(page, 'Canvas/privacyPanel')) && (await active(page, 'Canvas/loadingPanel')));

    const menu = await waitScene(page, 'mainMenu');
    if (menu && (await advertUp(page))) widgetTaps.push(await closeAdvert(page));
    const menuShot = await stepShot(page, 'web-main-menu.png');
    check('the main menu follows the loading panel', !!menu && menu.index === 3 && goodShot(menuShot) && (await active(page, 'Canvas/main_panel')),
      { scene: menu, shot: menuShot });

    // A first launch asks for a name. The phone's browser raises no keyboard
    // for the canvas, so the game's own comes up and the name is typed on it.
    check('a first launch opens the name panel', await active(page, 'Canvas/UserNamePanel'));
    widgetTaps.push(await tapWidget(page, 'Canvas/UserNamePanel/Card/Name'));
    const keyboardUp = await until(async () => (await automation(page, { op: 'keyboard' })).shown, 3000);
    const keysAt = 'Canvas/UserNamePanel/Keyboard/Board/Keys/';
    for (const key of ['shift', 's', 'a', 'm']) widgetTaps.push(await tapWidget(page, keysAt + key));
    const typed = await automation(page, { op: 'keyboard' });
    const keyboardShot = await stepShot(page, 'web-name-keyboard.png');
    check('a phone gets the on-screen keyboard on the name field and types on it',
      !!keyboardUp && typed.screen === true && typed.text === 'Sam' && goodShot(keyboardShot),
      { keyboard: typed, shot: keyboardShot });
    widgetTaps.push(await tapWidget(page, keysAt + 'done'));
    const hidden = await until(async () => !(await automation(page, { op: 'keyboard' })).shown, 3000);
    widgetTaps.push(await tapWidget(page, 'Canvas/UserNamePanel/Card/Ok'));
    const named = entries(await automation(page, { op: 'store' }));
    const display = (await automation(page, { op: 'get', path: 'Canvas/UserNamePanel/Card/Current/Name', component: 'Text', field: 'text' })).value;
    check('done hides the keys, OK stores and shows the typed name', !!hidden && named.username === 'Sam' && display === 'Sam',
      { hidden, username: named.username ?? null, display: display ?? null });
    // Menu -> garage -> buy -> confirm -> mode -> level -> play, by taps. The
    // player has earned the minibus's 600 coins (700 in all).
    await automation(page, { op: 'store_set', key: 'coins', type: 'int', value: 700 });
    await automation(page, { op: 'audio' }); // takes the one-shots played so far
    widgetTaps.push(await tapWidget(page, 'Canvas/main_panel/Play'));
    const playClicks = ((await automation(page, { op: 'audio' })).one_shots || []).length;
    if (await advertUp(page)) widgetTaps.push(await closeAdvert(page));
    const garageShot = await stepShot(page, 'web-garage.png');
    check('PLAY runs once (one click sound) and opens the garage on the first vehicle',
      playClicks === 1 && goodShot(garageShot) && (await active(page, 'Canvas/weapon_panel')) && (await active(page, 'Showroom/Vehicle1')),
      { one_shots: playClicks, shot: garageShot });
    widgetTaps.push(await tapWidget(page, 'Canvas/weapon_panel/Next'));
    widgetTaps.push(await tapWidget(page, 'Canvas/weapon_panel/Guns/Gun2/Locked/Buy'));
    const bought = entries(await automation(page, { op: 'store' }));
    check('buying the minibus takes its price once and owns it', bought.coins === 100 && bought.gun_no === 2
      && (await active(page, 'Canvas/weapon_panel/Guns/Gun2/Owned')), { coins: bought.coins, gun_no: bought.gun_no });
    // The minibus is the one to drive: confirmed, it goes into the level.
    widgetTaps.push(await tapWidget(page, 'Canvas/weapon_panel/Guns/Gun2/Owned/Drive'));
    const modes = await until(() => active(page, 'Canvas/mode_Panel'), 15000);
    if (await advertUp(page)) widgetTaps.push(await closeAdvert(page));
    widgetTaps.push(await tapWidget(page, 'Canvas/mode_Panel/Modes/Easy/Normal'));
    const grid = await until(() => active(page, 'Canvas/ParkingLevels'), 5000);
    if (await advertUp(page)) widgetTaps.push(await closeAdvert(page));
    const gridShot = await stepShot(page, 'web-level-grid.png');
    check('confirming leads to the mode panel, the easy mode to its level grid', modes && grid && goodShot(gridShot),
      { modes, grid, shot: gridShot });
    widgetTaps.push(await tapWidget(page, 'Canvas/ParkingLevels/Pages/Page1/Level1/Unlocked'));
    widgetTaps.push(await tapWidget(page, 'Canvas/ParkingLevels/ParkPlayBtn'));
    check('the level\'s play button opens the loading screen', await active(page, 'Canvas/loading_panel'));

    const gameplay = await waitScene(page, 'DrivingAcademy');
    const startPanel = gameplay && (await find(page, 'Canvas/start_panel/StartButton'));
    const gameplayShot = await stepShot(page, 'web-gameplay.png');
    check('the gameplay scene opens on its start panel', !!gameplay && gameplay.index === 4 && goodShot(gameplayShot)
      && (await active(page, 'Canvas/start_panel')) && !!startPanel?.rect,
      { scene: gameplay, shot: gameplayShot, start_button: startPanel?.rect });
    const driven = (await automation(page, { op: 'find', tag: 'Player' })).objects || [];
    const drivenModel = driven.length === 1
      ? (await automation(page, { op: 'get', path: driven[0].path, component: 'Model', field: 'model' })).value : null;
    const chosen = (await automation(page, { op: 'statics' })).statics?.GameManger?.gun_no;
    check('the level drives the confirmed minibus (vehicle 2)',
      chosen === 2 && driven.length === 1 && drivenModel === 'models/minibus.glb',
      { gun_no: chosen ?? null, players: driven.map((o) => o.path), model: drivenModel });
    check('each widget tap counts once', widgetTaps.length >= 8 && widgetTaps.every((t) => t.downs === 1 && t.presses <= 1),
      { per_tap: widgetTaps });

    const w = await automation(page, { op: 'web' });
    results.gameplay = { gpu: w.gpu, software_gl: w.software_gl, scene_scale: w.scene_scale, high_dpi: w.high_dpi, ...(await measureFps(page)) };
    check('the gameplay scene keeps drawing', results.gameplay.game_fps > 0, results.gameplay);

    // Tilt: the phone held in landscape with its left edge 30 degrees down.
    // In the screen's axes the reaction to gravity points up and to the
    // right, (0.5, 0.866) g; the browser reports it in the phone's natural
    // (portrait) axes, rotated by the screen's angle. The game must read the
    // pull of gravity in screen axes: left, (-0.5, -0.866).
    const G = 9.80665;
    const tilt = await js(page, async (G) => {
      const angle = (screen.orientation && screen.orientation.angle) || 0;
      const sx = 0.5 * G, sy = 0.866 * G; // screen axes
      const a = -angle * Math.PI / 180; // screen to device
      const x = sx * Math.cos(a) - sy * Math.sin(a), y = sx * Math.sin(a) + sy * Math.cos(a);
      window.dispatchEvent(new DeviceMotionEvent('devicemotion', { accelerationIncludingGravity: { x, y, z: 0 } }));
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return { angle, sent: [x, y] };
    }, G);
    const read = (await automation(page, { op: 'web' })).tilt;
    check('tilt reads the pull of gravity in the screen\'s axes', Array.isArray(read)
      && Math.abs(read[0] + 0.5) < 0.01 && Math.abs(read[1] + 0.866) < 0.01 && Math.abs(read[2]) < 0.01, { ...tilt, read });

    // The countdown runs; turned upright, the overlay covers the game, which
    // is held as on a focus loss (nor do its sounds play on) and whose level
    // pauses; turned back, it waits on the pause panel until the player
    // resumes.
    const startTap = await tapWidget(page, 'Canvas/start_panel/StartButton');
    const timer = (await automation(page, { op: 'find', component: 'Timer' })).objects?.[0]?.path;
    const state = async () => ({
      left: (await automation(page, { op: 'get', path: timer, component: 'Timer', field: 'StartTime' })).value,
      game_time: (await automation(page, { op: 'time' })).game_time,
      held: (await automation(page, { op: 'web' })).held,
      focus: (await automation(page, { op: 'web' })).focus.join(),
      audio: await audioState(),
    });
    const running = await until(async () => {
      const a = await state();
      await sleep(300);
      const b = await state();
      return b.left < a.left ? b : null;
    }, 3000);
    await page.setViewport(portrait);
    await sleep(300);
    const covered = { ...(await state()), overlay: await visible(page, '#turn') };
    await sleep(1500);
    const still = await state();
    await page.setViewport(landscape);
    await sleep(1000);
    const back = { ...(await state()), paused: await active(page, 'Panels/pause_panel') };
    const resumeTap = await tapWidget(page, 'Panels/pause_panel/Card/Resume');
    const resumed = await until(async () => {
      const r = await state();
      return r.left < back.left ? r : null;
    }, 3000);
    const audioOk = covered.audio === 'none' || (covered.audio === 'suspended' && back.audio === 'running');
    check('the portrait overlay pauses the level like a focus loss; the pause panel waits for the player',
      !!timer && startTap.downs === 1 && !!running && covered.overlay && still.left === covered.left
      && still.game_time === covered.game_time && still.held && covered.focus.endsWith('false')
      && !back.held && back.paused && back.left === still.left && back.focus.endsWith('false,true')
      && resumeTap.downs === 1 && !!resumed && audioOk,
      { timer, running, covered, still, back, resumed });
  }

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

  // Storage full: IndexedDB refuses the next save. The page says so, the
  // game goes on, and the following save carries everything.
  await js(page, () => {
    window.daRealPut = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function () { throw new DOMException('the quota is used up', 'QuotaExceededError'); };
  });
  await automation(page, { op: 'store_set', key: 'web_test_full', type: 'int', value: 1 });
  const refused = await until(() => js(page, () => {
    const s = window.Module.daStorage;
    return !s.busy && s.errors > 0 ? { errors: s.errors, notice: document.getElementById('notice').textContent } : null;
  }), 10000);
  await js(page, () => { IDBObjectStore.prototype.put = window.daRealPut; });
  const syncsBefore = await js(page, () => window.Module.daStorage.syncs);
  await automation(page, { op: 'store_set', key: 'web_test_full', type: 'int', value: 2 });
  const resumed = await until(() => js(page, (n) => {
    const s = window.Module.daStorage;
    return !s.busy && s.syncs > n ? s : null;
  }, syncsBefore), 10000);
  check('storage full: the page says so and the next save goes through',
    !!refused && /could not be saved/.test(refused.notice) && !!resumed && (await automation(page, { op: 'scene' })).ok === true,
    { refused, resumed: !!resumed });

  await page.reload({ waitUntil: 'load' });
  check('the reloaded page draws a first frame', (await firstFrame(page)) > 0);
  // Chromium's own verdict (it needs the manifest, the icons and a worker
  // that serves the page; a private window never qualifies, hence this page).
  const installErrors = (await (await page.createCDPSession()).send('Page.getInstallabilityErrors')).installabilityErrors;
  check('chromium finds the page installable', installErrors.length === 0, installErrors);
  const after = entries(await automation(page, { op: 'store' }));
  const kept = after.web_test_visits === visits && after.web_test_text === text && after.web_test_full === 2;
  const why = kept ? {} : { storage: await js(page, () => window.Module.daStorage),
    log: ((await automation(page, { op: 'log' })).lines || []).filter((l) => l.level !== 'info' && l.level !== 'debug') };
  check('the store keeps its values across a reload', kept,
    { wanted: { visits, text }, got: { visits: after.web_test_visits, text: after.web_test_text }, ...why });
  if (web.renderer !== 'fallback')
    check('after a reload the coins, the bought vehicle, the one to drive and the name are kept',
      after.coins === 100 && after.gun_owned === 2 && after.gun_no === 2 && after.username === 'Sam',
      { coins: after.coins ?? null, gun_owned: after.gun_owned ?? null, gun_no: after.gun_no ?? null, username: after.username ?? null });
  if (web.renderer !== 'fallback') {
    // privacy = 1 was stored by the OK tap: the splash goes straight to its loading panel.
    const again = await waitScene(page, 'splash');
    await until(async () => (await automation(page, { op: 'web' })).frames > 0 && (await active(page, 'Canvas/loadingPanel')), 2000);
    check('after a reload the privacy notice is not shown again',
      after.privacy === 1 && !!again && !(await active(page, 'Canvas/privacyPanel')) && (await active(page, 'Canvas/loadingPanel')),
      { privacy: after.privacy ?? null, scene: again });
  }
  await page.close();

  // ---------------------------------------------------------- gameplay at other resolutions
  // The same scene with the 3D at the drawable's full size (?scale=1), and
  // with the canvas at the device's pixel density (?hidpi=1), for the
  // figures: software GL otherwise draws the 3D at half and the canvas at
  // one pixel per CSS pixel.
  const variants = [
    { key: 'gameplay_full_scale', query: '?automation=1&scale=1', what: 'at full 3D resolution', ok: (w) => w.scene_scale === 1 },
    { key: 'gameplay_device_pixels', query: '?automation=1&hidpi=1', what: 'in device pixels', ok: (w) => w.high_dpi === true },
  ];
  for (const v of web.renderer !== 'fallback' ? variants : []) {
    const c = await browser.createBrowserContext();
    const { page: p } = await open(c, { viewport: landscape, query: v.query });
    await firstFrame(p);
    await automation(p, { op: 'store_set', key: 'level_no', type: 'int', value: 1 });
    await automation(p, { op: 'store_set', key: 'mode', type: 'int', value: 1 });
    await automation(p, { op: 'load', name: 'DrivingAcademy' });
    const s = await waitScene(p, 'DrivingAcademy', 10000);
    const w = await automation(p, { op: 'web' });
    const size = await js(p, () => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
    results[v.key] = { scene_scale: w.scene_scale, high_dpi: w.high_dpi, canvas: size, ...(await measureFps(p)) };
    check(`the gameplay scene draws ${v.what} too`, !!s && v.ok(w) && results[v.key].game_fps > 0, results[v.key]);
    await c.close();
  }

  // ---------------------------------------------------------- installable, offline, updates
  {
    const c = await browser.createBrowserContext();
    const { page: p, log: plog } = await open(c, { viewport: landscape });
    await firstFrame(p);
    const cdp = await p.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    const m = JSON.parse(manifest.data || '{}');
    const icons = await js(p, async (list, base) => Promise.all(list.map(async (icon) => {
      const r = await fetch(new URL(icon.src, base));
      const b = new DataView(await r.arrayBuffer());
      const png = r.ok && b.byteLength > 24 && b.getUint32(0) === 0x89504e47;
      return { ...icon, status: r.status, actual: png ? `${b.getUint32(16)}x${b.getUint32(20)}` : null };
    })), [...(m.icons || []), { src: 'apple-touch-icon.png', sizes: '180x180', purpose: 'apple-touch-icon' }], manifest.url);
    const has = (size, purpose) => icons.some((i) => i.sizes === size && i.purpose === purpose);
    check('the manifest is valid and names existing icons of the sizes phones ask for',
      manifest.errors.length === 0 && m.name === 'Driving Academy' && m.display === 'fullscreen' && m.orientation === 'landscape'
      && /^#[0-9a-f]{6}$/i.test(m.theme_color) && icons.every((i) => i.status === 200 && i.actual === i.sizes)
      && has('192x192', 'any') && has('512x512', 'any') && has('192x192', 'maskable') && has('512x512', 'maskable')
      && has('180x180', 'apple-touch-icon'), { errors: manifest.errors, name: m.name, icons });

    // First visit: the worker installs this build's files whole; the page is
    // not yet its client. After one reload it is, with the same files.
    const stamp = (dir) => JSON.parse(/const STAMP = (\{.*\});/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1]);
    const built = stamp(site);
    const cached = () => js(p, async () => {
      const out = {};
      for (const k of await caches.keys())
        out[k] = (await (await caches.open(k)).keys()).map((r) => new URL(r.url).pathname.slice(1)).sort();
      return out;
    });
    const ready = await js(p, async () => {
      const reg = await navigator.serviceWorker.ready;
      return { active: reg.active.state, controlled: !!navigator.serviceWorker.controller };
    });
    const first = await cached(); // ready: the install, which fills the cache, is done
    const siteFiles = fs.readdirSync(site).filter((f) => f !== 'sw.js').sort();
    await p.reload({ waitUntil: 'load' });
    await firstFrame(p);
    const controlled = await js(p, () => navigator.serviceWorker.controller?.scriptURL ?? null);
    check('the page is controlled by the service worker after one reload, with the whole build cached',
      !ready.controlled && !!controlled && /\/sw\.js$/.test(controlled)
      && JSON.stringify(first) === JSON.stringify({ [`drivingacademy-${built.build}`]: siteFiles })
      && siteFiles.join() === Object.keys(built.files).sort().join(), { ready, controlled, cached: first });

    // The network cut: the server drops every connection and the page is
    // offline. The game still starts from the worker's cache, with its progress.
    await automation(p, { op: 'store_set', key: 'offline_kept', type: 'int', value: 42 });
    await until(() => js(p, () => !window.Module.daStorage.busy && window.Module.daStorage.syncs > 0), 10000);
    serving.offline = true;
    await p.setOfflineMode(true);
    const onlineBefore = await js(p, () => navigator.onLine);
    const asked = serving.log.length;
    await p.reload({ waitUntil: 'load' });
    const offlineStart = await firstFrame(p);
    await sleep(500);
    const offline = {
      online: onlineBefore, // chromium reports a worker-served reload online again
      online_after: await js(p, () => navigator.onLine),
      first_frame_ms: Math.round(offlineStart),
      frames: (await automation(p, { op: 'web' })).frames,
      scene: (await automation(p, { op: 'scene' })).name,
      kept: entries(await automation(p, { op: 'store' })).offline_kept,
      reached_server: serving.log.slice(asked).map((r) => r.name).filter((n) => n !== 'sw.js'),
      errors: plog.errors.filter((e) => !/sw\.js/.test(e)),
    };
    check('with the network cut the game starts from the cache and keeps its progress',
      !offline.online && offline.first_frame_ms > 0 && offline.frames > 1 && !!offline.scene && offline.kept === 42
      && offline.reached_server.length === 0 && offline.errors.length === 0, offline);
    await p.setOfflineMode(false);
    serving.offline = false;

    // A new build: only index.html differs, so sw.js and the cache name do.
    const next = fs.mkdtempSync(path.join(os.tmpdir(), 'da-web-next-'));
    for (const f of fs.readdirSync(site)) fs.copyFileSync(path.join(site, f), path.join(next, f));
    fs.appendFileSync(path.join(next, 'index.html'), '<!-- the next build -->\n');
    execFileSync('python3', [path.join(repo, 'tools/stamp_service_worker.py'), path.join(repo, 'web/sw.js'), next]);
    const nextBuild = stamp(next).build;
    const update = () => js(p, () => new Promise((done) => {
      navigator.serviceWorker.getRegistration().then((reg) => reg.update().then(() => {
        const w = reg.installing;
        if (!w) return done(reg.waiting ? 'installed' : 'no new worker');
        const settle = () => ['installed', 'activated', 'redundant'].includes(w.state) && done(w.state);
        w.addEventListener('statechange', settle);
        settle();
      }, (e) => done('update failed: ' + e.message)));
    }));
    const pageHtml = () => js(p, async () => (await fetch('index.html')).text());
    // Half deployed: the new worker, the old files. Its install must fail
    // and leave the running build alone.
    serving.files = { 'sw.js': path.join(next, 'sw.js') };
    const half = { outcome: await update(), caches: Object.keys(await cached()), notice: await visible(p, '#update') };
    check('a half-deployed build is refused: the old build stays, whole',
      half.outcome === 'redundant' && half.caches.join() === `drivingacademy-${built.build}` && !half.notice, half);
    // Fully deployed: installed beside the running build, the page says so,
    // and the player's tap restarts into it; the old cache goes.
    serving.files = {};
    serving.root = next;
    const whole = { outcome: await update() };
    whole.notice = await until(() => visible(p, '#update'), 3000);
    whole.caches = Object.keys(await cached()).sort();
    whole.running_old = !(await pageHtml()).includes('the next build');
    const button = await js(p, () => {
      const r = document.querySelector('#update button').getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    await Promise.all([p.waitForNavigation({ waitUntil: 'load', timeout: 15000 }), p.touchscreen.tap(...button)]);
    await firstFrame(p);
    whole.after = { caches: Object.keys(await cached()), new_page: (await pageHtml()).includes('the next build'),
      kept: entries(await automation(p, { op: 'store' })).offline_kept };
    check('a new build installs whole beside the old, the page says so, a tap restarts into it',
      whole.outcome === 'installed' && whole.notice && whole.running_old
      && whole.caches.join() === [`drivingacademy-${built.build}`, `drivingacademy-${nextBuild}`].sort().join()
      && whole.after.caches.join() === `drivingacademy-${nextBuild}` && whole.after.new_page && whole.after.kept === 42, whole);
    serving.root = site;
    fs.rmSync(next, { recursive: true, force: true });
    await c.close();
  }

  // ---------------------------------------------------------- a rewarded advert and a share by taps
  // A page whose browser has no Web Share API: the share goes to the clipboard.
  {
    const c = await browser.createBrowserContext();
    await c.overridePermissions(base.replace(/\/$/, ''), ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const { page: p, log: plog } = await open(c, {
      viewport: landscape,
      before: () => Object.defineProperty(Navigator.prototype, 'share', { value: undefined, configurable: true }),
    });
    await firstFrame(p);
    const coins = async () => entries(await automation(p, { op: 'store' })).coins ?? 0;
    for (const [key, value] of [['mode', 1], ['level_no', 1], ['coins', 100]])
      await automation(p, { op: 'store_set', key, type: 'int', value });
    await automation(p, { op: 'load', name: 'DrivingAcademy' });
    const level = await waitScene(p, 'DrivingAcademy');
    await automation(p, { op: 'invoke', path: 'Panels', component: 'ingamegui', method: 'Win_game' });
    const taps = [];
    if (await until(() => advertUp(p), 3000)) taps.push(await closeAdvert(p)); // the win's interstitial
    taps.push(await tapWidget(p, 'Panels/level_success/BonusCoins'));
    const card = (await automation(p, { op: 'ads' })).on_show ?? null;
    // Watched to the end: the close button once the countdown is over.
    await until(async () => (await automation(p, { op: 'ads' })).on_show?.seconds_left === 0, 10000);
    taps.push(await closeAdvert(p));
    const paid = await until(async () => ((await coins()) === 600 ? 600 : null), 3000);
    await sleep(1000);
    const reward = { level: !!level, card, paid, later: await coins(), taps };
    check('a rewarded coin advert watched by taps pays +500 once',
      !!level && card?.kind === 'rewarded' && paid === 600 && reward.later === 600 && taps.every((t) => t.downs === 1), reward);

    await js(p, () => navigator.clipboard.writeText('nothing yet'));
    const shareTap = await tapWidget(p, 'Panels/level_success/Share');
    const shared = await until(async () => (await automation(p, { op: 'os' })).shares?.at(-1) ?? null, 3000);
    const clip = await until(async () => {
      const t = await js(p, () => navigator.clipboard.readText().catch((e) => 'unreadable: ' + e.message));
      return t !== 'nothing yet' ? t : null;
    }, 3000);
    const share = { web_share: await js(p, () => typeof navigator.share), tap: shareTap, shared, clipboard: clip, errors: plog.errors };
    check('without the Web Share API the share button puts the text on the clipboard',
      share.web_share === 'undefined' && shareTap.downs === 1 && shared?.via === 'clipboard' && !!clip && clip === shared.text
      && /Cheers/.test(clip) && plog.errors.length === 0, share);
    await c.close();
  }

  // ---------------------------------------------------------- automation only for tests
  {
    const c = await browser.createBrowserContext();
    const { page: p } = await open(c, { viewport: landscape, query: '' });
    await firstFrame(p);
    const probe = await js(p, () => {
      const call = (req) => JSON.parse(Module.ccall('da_automation', 'string', ['string'], [JSON.stringify(req)]));
      const tries = { entry: typeof window.daAutomation };
      tries.store_set = call({ op: 'store_set', key: 'injected', type: 'int', value: 1 });
      tries.ad_finish = call({ op: 'ad_finish', watched: true });
      // Rewriting the address and opening the entry by hand gains nothing.
      history.replaceState(null, '', '?automation=1');
      Module.daOpenAutomation();
      tries.rewritten = JSON.parse(window.daAutomation(JSON.stringify({ op: 'store_set', key: 'injected', type: 'int', value: 2 })));
      return tries;
    });
    await p.close();
    // The same visitor's store, read by a page opened for testing.
    const { page: q } = await open(c, { viewport: landscape });
    await firstFrame(q);
    const injected = entries(await automation(q, { op: 'store' })).injected ?? null;
    check('without ?automation=1 no page script reaches automation',
      probe.entry === 'undefined' && [probe.store_set, probe.ad_finish, probe.rewritten].every((a) => a.ok === false)
      && injected === null, { ...probe, injected });
    await c.close();
  }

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

  // ---------------------------------------------------------- content fails to download
  {
    const c = await browser.createBrowserContext();
    const { page: p } = await open(c, {
      viewport: landscape,
      intercept: (r) => (r.url().endsWith('.data') ? r.abort('failed') : r.continue()),
    });
    const msg = await until(() => js(p, () => {
      const e = document.getElementById('error');
      return getComputedStyle(e).display !== 'none' ? e.textContent : '';
    }), 5000);
    // Not frozen: the page still answers and runs its animation frames.
    const alive = await js(p, () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true)))));
    check('content download fails: a clear message, the page stays responsive',
      /could not download/.test(msg) && alive && !(await visible(p, '#loading')), msg);
    await p.screenshot({ path: path.join(shots, 'web-no-content.png') });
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
console.log(`web_test: ${checks.length - failed - skipped} passed, ${failed} failed, ${skipped} skipped`);
status = failed ? 1 : 0;
process.exit(status);
