// Runs inside the generated module, before main(). The browser side of the
// game: the data folder on IndexedDB, audio unlock, the automation entry.

// ---------------------------------------------------------------- storage
// /data is an IndexedDB-backed folder (IDBFS). Files live in memory and reach
// IndexedDB only when FS.syncfs(false) runs, so a write is durable once that
// sync completes. Module.daStorage is read by tests and by the page.
Module['daStorage'] = { ok: false, error: null, busy: false, again: false, syncs: 0, errors: 0 };

// Mounts /data and loads the previous visit's files, then calls done(ok).
// Without IndexedDB (or if it fails or hangs) /data stays a plain in-memory
// folder: the game runs, keeping progress for this visit only.
Module['daMountData'] = function (done) {
  var st = Module['daStorage'];
  var finished = false;
  function finish(ok, err) {
    if (finished) return;
    finished = true;
    st.ok = ok;
    st.error = err ? String(err) : null;
    if (!ok) console.error('storage: progress will not be kept after this visit: ' + st.error);
    done(ok);
  }
  FS.mkdir('/data');
  var idb = null;
  try { idb = typeof indexedDB !== 'undefined' ? indexedDB : null; } catch (e) { idb = null; }
  if (!idb) return finish(false, 'IndexedDB unavailable');
  try {
    FS.mount(IDBFS, {}, '/data');
  } catch (e) {
    return finish(false, e);
  }
  // A browser that never answers must not keep the game from starting.
  var timer = setTimeout(function () { finish(false, 'IndexedDB did not answer'); }, 5000);
  FS.syncfs(true, function (err) {
    clearTimeout(timer);
    finish(!err, err);
  });
  // Ask the browser not to evict the game's data under storage pressure.
  if (navigator.storage && navigator.storage.persist) {
    navigator.storage.persist().then(function (granted) { st.persistent = granted; }, function () {});
  }
};

// After each store write: one sync at a time, and one more if writes came in
// while it ran (so the last write always reaches IndexedDB).
Module['daSyncData'] = function () {
  var st = Module['daStorage'];
  if (!st.ok) return;
  if (st.busy) {
    st.again = true;
    return;
  }
  st.busy = true;
  (function run() {
    FS.syncfs(false, function (err) {
      if (err) {
        // Full or refused: the files stay in memory and the next write (or
        // hiding the page) tries again with everything not yet saved.
        st.errors++;
        console.error('storage: IndexedDB sync failed: ' + err);
        if (Module['daNotice']) {
          Module['daNotice']('Your progress could not be saved: the browser\'s storage is full or refused it. '
            + 'It is kept while this page stays open and saved with your next move once there is room.');
        }
      } else {
        st.syncs++;
      }
      if (st.again) {
        st.again = false;
        run();
      } else {
        st.busy = false;
      }
    });
  })();
};

if (typeof document !== 'undefined') {
  // Phones kill background tabs without warning: sync when the page is hidden.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') Module['daSyncData']();
  });
  window.addEventListener('pagehide', function () { Module['daSyncData'](); });
}

// ---------------------------------------------------------------- audio
// The Web Audio context starts suspended. Browsers count only touchend,
// pointerup, click and keydown as activation (a resume() from touchstart,
// what the toolchain's helper listens for, is refused on phones): keep
// trying on those until the context runs.
(function () {
  if (typeof document === 'undefined') return;
  var events = ['touchend', 'pointerup', 'click', 'keydown'];
  function unlock() {
    var sdl = Module['SDL2'];
    var ctx = sdl && sdl.audioContext;
    if (!ctx) return; // no audio device opened (yet)
    if (Module['daCovered']) return; // the game holds behind the portrait overlay: it resumes the sound itself
    if (ctx.state === 'suspended') ctx.resume();
    if (ctx.state === 'running') {
      events.forEach(function (e) { document.removeEventListener(e, unlock, true); });
    }
  }
  events.forEach(function (e) { document.addEventListener(e, unlock, true); });
})();

// ---------------------------------------------------------------- tilt
// The pull of gravity in the screen's axes as the player holds the phone
// (x right, y up, z out of the screen), in g: what the game's tilt steering
// reads (Module.daTilt). devicemotion gives the phone's own acceleration,
// gravity's reaction included, in the axes of its natural orientation; the
// screen's rotation turns those into the screen's, and the sign turns the
// reaction into the pull. iOS asks the player first, from a tap.
(function () {
  if (typeof window === 'undefined') return;
  Module['daTilt'] = [0, 0, 0];
  window.addEventListener('devicemotion', function (e) {
    var g = e.accelerationIncludingGravity;
    if (!g || g.x == null || g.y == null || g.z == null) return;
    var angle = (screen.orientation && typeof screen.orientation.angle === 'number')
      ? screen.orientation.angle : (window.orientation || 0);
    var a = angle * Math.PI / 180;
    var sx = g.x * Math.cos(a) - g.y * Math.sin(a);
    var sy = g.x * Math.sin(a) + g.y * Math.cos(a);
    var G = 9.80665;
    Module['daTilt'] = [-sx / G, -sy / G, -g.z / G];
  });
  var DME = window.DeviceMotionEvent;
  if (DME && typeof DME.requestPermission === 'function') {
    var ask = function () {
      document.removeEventListener('touchend', ask, true);
      DME.requestPermission().catch(function () {});
    };
    document.addEventListener('touchend', ask, true);
  }
})();

// ---------------------------------------------------------------- automation
// window.daAutomation('{"op":"scene"}') -> '{"ok":true,...}': the game's
// automation protocol, one JSON request text in, one answer text out. It can
// change progress and finish adverts, so it exists only on a page opened for
// testing (?automation=1): main() decides that once, from the address the
// page was opened with, and calls this; the game refuses every request
// otherwise, whoever calls it.
Module['daOpenAutomation'] = function () {
  window.daAutomation = function (request) {
    return Module.ccall('da_automation', 'string', ['string'], [String(request)]);
  };
};
