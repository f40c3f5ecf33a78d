// The page around the game: the URL query becomes the command line, the data folder lives in
// IndexedDB (loaded before the game starts, written back after every change), a second tab
// waits for the first, the first tap asks for full screen and sound, the back key reaches the
// game as Escape, and the log goes to the console line by line.
(function () {
  'use strict';
  var DATA = '/kovra-data';
  var SCRIPT = '/tmp/page-script.txt';
  var CONFIG = '/tmp/page-config.json';
  var query = new URLSearchParams(location.search);
  var canvas = document.getElementById('canvas');
  var statusBox = document.getElementById('status');
  function say(text) {
    statusBox.textContent = text;
    statusBox.style.display = text ? 'flex' : 'none';
  }

  // The program's options that make sense in a page, as query parameters (?seed=7&autoplay=3);
  // ?script= and ?config= carry the text of the file the option names.
  var VALUE_OPTIONS = ['seed', 'autoplay', 'play', 'max-seconds'];
  var FLAG_OPTIONS = ['fixed-step'];
  var PAGE_OPTIONS = ['window', 'script', 'config', 'prefs', 'fullscreen'];
  function commandLine() {
    // The console is the log here (the page keeps no log file worth reading): every line goes to it.
    var args = ['--data-dir', DATA, '--content', '/content', '--verbose'];
    var size = query.get('window');
    var m = size && /^(\d{2,5})x(\d{2,5})$/.exec(size);
    if (size && !m) console.warn('kovra: ?window=' + size + ' is not WIDTHxHEIGHT; the page size is used');
    if (m) {
      // A fixed canvas of that many CSS pixels, as --window gives a fixed window on the desktop.
      canvas.classList.add('fixed-size');
      canvas.style.width = m[1] + 'px';
      canvas.style.height = m[2] + 'px';
      args.push('--window', m[1] + 'x' + m[2]);
    } else {
      args.push('--window', Math.max(1, canvas.clientWidth) + 'x' + Math.max(1, canvas.clientHeight));
    }
    if (query.has('script')) args.push('--script', SCRIPT);
    if (query.has('config')) args.push('--config', CONFIG);
    query.forEach(function (value, key) {
      if (VALUE_OPTIONS.indexOf(key) >= 0) args.push('--' + key, value);
      else if (FLAG_OPTIONS.indexOf(key) >= 0) args.push('--' + key);
      else if (PAGE_OPTIONS.indexOf(key) < 0) console.warn('kovra: ignoring the unknown query parameter ' + key);
    });
    return args;
  }

  // ---- The data folder in IndexedDB ----
  var syncing = false, again = false, timer = 0, failures = 0;
  function describe(err) { return err && err.errno !== undefined ? 'error ' + err.errno : String(err); }
  function syncNow() {
    if (timer) { clearTimeout(timer); timer = 0; }
    if (syncing) { again = true; return; }
    syncing = true;
    Module.FS.syncfs(false, function (err) {
      syncing = false;
      if (err) {
        // Most often a file went away while the copy was made (a journal the settings store
        // removed): the next pass copies the folder as it is then.
        failures++;
        if (failures === 3) console.warn('kovra: storage: cannot write the data folder to IndexedDB (' + describe(err) + ')');
        if (!timer) timer = setTimeout(syncNow, Math.min(2000, 50 * failures));
        return;
      }
      failures = 0;
      if (again) { again = false; syncNow(); }
    });
  }
  function changed(path) {
    if (typeof path !== 'string' || path.indexOf(DATA + '/') !== 0 || /\/kovra\.log[.0-9]*$/.test(path)) return;
    if (!timer) timer = setTimeout(syncNow, 0);
  }
  // Every write, close, rename and removal in the data folder schedules one write-back, so a save
  // reaches IndexedDB right after it is made (file system calls of worker threads run here too).
  function watch(FS) {
    var write = FS.write, close = FS.close, rename = FS.rename, unlink = FS.unlink, truncate = FS.truncate;
    FS.write = function (stream) { changed(stream && stream.path); return write.apply(FS, arguments); };
    FS.close = function (stream) { changed(stream && stream.path); return close.apply(FS, arguments); };
    FS.rename = function (from, to) { changed(from); changed(to); return rename.apply(FS, arguments); };
    FS.unlink = function (path) { changed(path); return unlink.apply(FS, arguments); };
    FS.truncate = function (path) { changed(path); return truncate.apply(FS, arguments); };
  }
  function mountData() {
    var FS = Module.FS;
    FS.mkdir(DATA);
    FS.mount(Module.IDBFS, {}, DATA);
    Module.addRunDependency('kovra-data');
    FS.syncfs(true, function (err) {
      if (err) console.warn('kovra: storage: cannot read the data folder from IndexedDB (' + describe(err) + '); starting empty');
      // The console is the log here: a page's session starts its log file afresh, so that the
      // copy kept in IndexedDB stays small, and log lines alone never cause a write-back.
      ['kovra.log', 'kovra.log.1', 'kovra.log.2', 'kovra.log.3'].forEach(function (name) {
        try { FS.unlink(DATA + '/' + name); } catch (e) {}
      });
      watch(FS);
      Module.removeRunDependency('kovra-data');
    });
    if (query.has('script')) FS.writeFile(SCRIPT, query.get('script'));
    if (query.has('config')) FS.writeFile(CONFIG, query.get('config'));
  }
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && Module.FS) syncNow();
  });
  // A page being left gets one more write-back (best effort: the browser may not wait for it).
  window.addEventListener('pagehide', function () { if (Module.FS && (timer || again)) syncNow(); });
  // True once every change made so far has reached IndexedDB: what a page about to be closed on
  // purpose (the browser tests, before a reload) waits for.
  window.kovraStorageSettled = function () { return !syncing && !timer && !again; };

  // ---- First tap: full screen, orientation lock, sound ----
  var unlocked = false;
  function firstTap() {
    if (unlocked) return;
    unlocked = true;
    if (query.get('fullscreen') !== '0' && document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen({navigationUI: 'hide'}).then(function () {
        if (screen.orientation && screen.orientation.lock)
          return screen.orientation.lock(screen.orientation.type).catch(function () {});
      }).catch(function () {});
    }
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== 'running') sdl.audioContext.resume();
  }
  ['touchend', 'mouseup', 'keydown'].forEach(function (name) {
    window.addEventListener(name, firstTap, {capture: true, passive: true});
  });
  // Sound may open after the first tap: SDL's context is resumed by the next tap too.
  window.addEventListener('touchend', function () {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === 'suspended') sdl.audioContext.resume();
  }, {passive: true});

  // ---- The back key: the browser's history back is the game's Escape ----
  var backAt = 0;
  function sendEscape() {
    backAt = performance.now();
    ['keydown', 'keyup'].forEach(function (type) {
      var e = new KeyboardEvent(type, {key: 'Escape', code: 'Escape', bubbles: true});
      // A made event has no key code, which SDL reads the key from.
      Object.defineProperty(e, 'keyCode', {get: function () { return 27; }});
      Object.defineProperty(e, 'which', {get: function () { return 27; }});
      window.dispatchEvent(e);
    });
  }
  function armBack() {
    history.pushState({kovra: true}, '');
    window.addEventListener('popstate', function () {
      sendEscape();
      history.pushState({kovra: true}, '');
    });
  }

  // ---- The game ----
  var started = false;
  var Module = window.Module = {
    canvas: canvas,
    arguments: [],
    kovraPrefs: query.has('prefs'),
    print: function (line) { console.log(line); },
    // Log lines come on stderr: error lines as warnings, the rest as plain lines.
    printErr: function (line) { (/^\S+ ERROR |^kovra: /.test(line) ? console.warn : console.log)(line); },
    setStatus: function (text) { if (!started && text) say('Loading…'); },
    preRun: [mountData],
    kovraFramesRunning: function () {
      say('');
      window.kovraFramesRunning = true;
      console.log('kovra: frames running, ' + Math.round(performance.now()) + ' ms after the page opened');
    },
    kovraSyncStorage: function () { syncNow(); },
    // The player quit at the start menu. With the back key, as an app on a phone closes, the
    // page is left for the one before it; otherwise a tap starts the game again.
    kovraRunOver: function (code) {
      window.kovraRunOver = code;
      if (performance.now() - backAt < 3000 && history.length > 2) { history.go(-2); return; }
      say('Kovra has closed. Tap to play again.');
      statusBox.style.pointerEvents = 'auto';
      statusBox.addEventListener('click', function () { location.reload(); });
    },
    onAbort: function () { say('The game stopped. Reload the page to play again.'); },
  };
  window.addEventListener('error', function () { if (!window.kovraFramesRunning) say('The game could not start.'); });

  function start() {
    started = true;
    say('Loading…');
    Module.arguments = commandLine();
    armBack();
    var script = document.createElement('script');
    script.src = 'kovra.js';
    document.body.appendChild(script);
  }

  // One copy per data folder: a second tab of the game waits until the first one is closed.
  if (navigator.locks && navigator.locks.request) {
    var holding = false;
    navigator.locks.request('kovra-data-folder', {ifAvailable: true}, function (lock) {
      if (lock) { holding = true; start(); return new Promise(function () {}); }
      say('Kovra is already open in another tab. Close it to play here.');
      console.log('kovra: another tab holds the data folder; waiting for it to close');
      return null;
    }).then(function () {
      if (holding) return;
      navigator.locks.request('kovra-data-folder', function () {
        start();
        return new Promise(function () {});
      });
    });
  } else {
    start();
  }

  // Offline start: the service worker keeps the build.
  if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    navigator.serviceWorker.register('sw.js').catch(function (e) { console.log('kovra: no offline copy (' + e + ')'); });
  }
})();
