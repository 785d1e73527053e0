// The page around one program. It sizes the screen to the window
// (screen_fit.js) while the WebAssembly module loads, and starts the
// program once it is in. It then draws what the program presents (screen_canvas.js, screen_cursor.js,
// text_layer.js), queues the inputs (keyboard.js, pointer.js,
// onscreen_keys.js and soft_keyboard.js) and wakes the program's input
// wait, and when the program ends keeps the last screen and offers, on the
// line under it, to start again and to send the file the program wrote to
// the publisher (application_sending.js) or download it.
//
// The first screen needs only the sized screen, the canvas, the cursor and
// the keys: the rest of the page (the text layer, the soft keyboard, the
// pointer, the applications' state, and the footer, whose text would have
// the browser load a font before the first screen) is made once that
// screen is on view, or at the next present if one comes sooner. The files the page names (the
// body's data-files: the articles beside the reader) follow it into the
// page's memory; the program's open of one still on its way waits for it
// (web/entry/page_files.cpp), and a file the host does not have is simply
// not there, as on a disk. Once they are in, it registers the service
// worker that keeps the site for visits without a network.
const kelvoPage = (() => {
  const stage = document.getElementById('stage');
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('screen-canvas');
  const keysPanel = document.getElementById('onscreen-keys');
  const layer = document.getElementById('screen-text');
  const announcer = document.getElementById('screen-announcer');
  const statusLine = document.getElementById('status-line');
  const footer = document.querySelector('footer');
  const programName = document.body.dataset.program;
  const words = (text) => (text || '').split(/\s+/).filter((word) => word !== '');
  const fileNames = words(document.body.dataset.files);
  const onscreenKeyNames = words(document.body.dataset.onscreenKeys);
  const touchScreen = window.matchMedia('(pointer: coarse)');
  const applicationsArea = document.getElementById('applications');
  let applications = null;

  const fetchBytes = (name) => fetch(name).then(
      (response) => (response.ok ? response.arrayBuffer().then((buffer) => new Uint8Array(buffer)) : null),
      () => null);
  // The program's module is in this script (kelvoModule, compiling since
  // the script's first statement).
  Module.instantiateWasm = (imports, receive) => {
    kelvoModule.then((module) => WebAssembly.instantiate(module, imports))
      .then(receive, (error) => console.error(`${programName}'s module could not be started: ${error}`));
    return {};
  };
  // The named files not yet in the page's memory or known to be missing,
  // each with the promise of its arrival; none is asked for before
  // askForFiles.
  const arriving = new Map();
  let filesAsked = false;
  function askForFiles() {
    if (filesAsked) return;
    filesAsked = true;
    for (const name of fileNames) {
      arriving.set(name, fetchBytes(name).then((bytes) => {
        if (bytes !== null) Module.pageFiles.put(name, bytes);
        arriving.delete(name);
      }));
    }
  }

  let canvasScreen = null;
  let textLayer = null;
  let cursor = null;
  let softKeyboard = null;
  let onscreenKeys = null;
  let fit = null;
  let cellsAddress = 0;
  let cursorAt = { row: 1, column: 1, visible: false };
  let firstScreen = true;
  let ended = false;
  let pointerTaken = false;
  const queue = [];
  let waiter = null;
  let waitTimer = 0;
  let audio = null;
  let lineHeight = 0;

  function deliver(input) {
    if (ended) return;
    if (waiter === null) {
      queue.push(input);
      return;
    }
    const wake = waiter;
    waiter = null;
    clearTimeout(waitTimer);
    wake(input);
  }

  // A key from anywhere but the soft keyboard's field: the program's line no
  // longer ends in the field's text.
  function deliverKey(input) {
    if (softKeyboard !== null) softKeyboard.forget();
    deliver(input);
  }

  function deliverPointer(kind, row, column) {
    const input = Module._kelvo_pointer_input(kind, row, column);
    if (input >= 0) deliver(input);
  }

  function beep() {
    try {
      audio = audio || new AudioContext();
      audio.resume();
      const tone = audio.createOscillator();
      const volume = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 800;
      volume.gain.value = 0.05;
      tone.connect(volume).connect(audio.destination);
      tone.onended = () => audio.suspend();  // no audio thread left running
      tone.start();
      tone.stop(audio.currentTime + 0.15);
    } catch (error) {
      // No sound on this page.
    }
  }

  // The program's own key translation, called directly: the program may be
  // asleep in its key wait, and a plain call leaves that sleep alone. The
  // two names go to it in one buffer kept for the page's life.
  let keyNames = 0;
  function translateKey(key, code, modifiers) {
    if (!programReady) return -2;  // until the program runs, keys are the browser's
    if (lengthBytesUTF8(key) >= 64 || lengthBytesUTF8(code) >= 64) return -2;  // no key of ours has such a name
    if (keyNames === 0) keyNames = Module._malloc(128);
    stringToUTF8(key, keyNames, 64);
    stringToUTF8(code, keyNames + 64, 64);
    return Module._kelvo_key_pressed(keyNames, keyNames + 64, modifiers);
  }

  // The screen as large as the window lets it be (screen_fit.js), with the
  // on-screen keys below or beside it on a touch device (made when the page
  // first finds itself on one): its size from the page as it stands
  // (measureFit), then given to the page (applyFit).
  let touchKeys = false;
  function measureFit() {
    if (touchScreen.matches && onscreenKeys === null && onscreenKeyNames.length > 0) {
      onscreenKeys = new KelvoOnscreenKeys(keysPanel, onscreenKeyNames, (key, code, modifiers) => {
        const input = translateKey(key, code, modifiers);
        if (input >= 0) deliverKey(input);
      });
    }
    touchKeys = touchScreen.matches && onscreenKeys !== null;
    if (keysPanel.hidden !== !touchKeys) keysPanel.hidden = !touchKeys;
    // The line as it is while the program runs: its offers at the end
    // (finger-sized on a touch device) never make the screen smaller.
    if (!ended) lineHeight = statusLine.offsetHeight;
    const room = {
      width: document.documentElement.clientWidth,
      height: window.innerHeight - lineHeight - 8,
    };
    fit = kelvoFitScreen(room, window.devicePixelRatio || 1, touchKeys ? onscreenKeys.sizes() : null,
                         touchScreen.matches);
  }
  function applyFit() {
    const touch = touchKeys;
    const scale = fit.scale;
    for (const element of [screen, canvas]) {
      element.style.width = `${640 * scale}px`;
      element.style.height = `${400 * scale}px`;
    }
    canvas.style.imageRendering = fit.smoothing === 'pixelated' ? 'pixelated' : 'auto';
    stage.dataset.keys = touch ? fit.keysPlace : 'none';
    if (touch) onscreenKeys.layout(fit.keysPlace, 640 * scale);
    if (cursor !== null) cursor.layout(scale);
    if (finished) {
      textLayer.layout(scale);
      softKeyboard.place(cursorAt.row, cursorAt.column, scale);
    }
  }
  function layout() {
    measureFit();
    applyFit();
  }

  // The service worker keeps the site's files for offline visits (service-worker.js); a
  // page from the disk or an old browser simply goes without.
  function keepForOffline() {
    if (!('serviceWorker' in navigator)) return;
    const register = () => navigator.serviceWorker.register('service-worker.js').catch(() => {});
    if (document.readyState === 'complete') register();
    else window.addEventListener('load', register);
  }

  function offerEnd(exitCode, writtenFile) {
    const parts = [document.createTextNode(`${programName} has ended. `)];
    const again = document.createElement('button');
    again.textContent = 'Start again';
    again.addEventListener('click', () => window.location.reload());
    parts.push(again);
    // None when the run ended before the file was made.
    const written = writtenFile !== '' ? Module.pageFiles.get(writtenFile) : null;
    if (written !== null) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([written], { type: 'application/octet-stream' }));
      link.download = writtenFile;
      link.id = 'written-file';
      link.textContent = `Download ${writtenFile}`;
      if (applicationsArea !== null) parts.push(document.createTextNode(' '), applications.offer(written, writtenFile, link));
      parts.push(document.createTextNode(' '), link);
    }
    statusLine.append(...parts);
    statusLine.dataset.exitCode = String(exitCode);
    softKeyboard.blur();
    again.focus();
  }

  // The screen's size is read at once, from the page as laid out for its
  // first frame (nothing on it has changed since, so that costs no layout of
  // its own), and the canvas is made, from the font atlas in the program's
  // module, once the module is in; the program starts then. Nothing on view
  // changes until its first screen (present): the browser draws no frame of
  // an empty screen in between.
  let programReady = false;
  let finished = false;
  let endOffered = false;
  measureFit();
  window.addEventListener('resize', layout);
  touchScreen.addEventListener('change', layout);
  new KelvoKeyboard(screen, translateKey, { hasSelection: () => finished && textLayer.hasSelection() }, deliverKey);

  // The screen as its first screen shows it: sized, with its cursor.
  let screenShown = false;
  function showScreen() {
    if (screenShown) return;
    screenShown = true;
    cursor = new KelvoScreenCursor(screen, kelvoVgaPalette.map((rgb) => `#${rgb.toString(16).padStart(6, '0')}`));
    applyFit();
  }

  // The rest of the page's script (page-rest.js: the text layer, the
  // pointer, the soft keyboard, the applications' state), asked for once the
  // first screen is on view: the first screen needs none of it, and all of
  // the script a page starts with is compiled before any of it runs.
  const restFile = new URL('page-rest.js', document.currentScript.src).href;
  let restLoad = null;
  function loadRest() {
    if (restLoad === null) {
      restLoad = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = restFile;
        script.onload = resolve;
        script.onerror = () => reject(new Error(`${restFile} could not be loaded`));
        document.head.appendChild(script);
      });
    }
    return restLoad;
  }

  // The rest of the page, made once its script is in.
  function finish() {
    if (finished) return;
    showScreen();
    finished = true;
    footer.hidden = false;
    // Asked of the program once it runs.
    const glyphs = () => Array.from({ length: 256 }, (_, code) => String.fromCodePoint(Module._kelvo_unicode_of(code)));
    textLayer = new KelvoTextLayer(layer, announcer, glyphs);
    softKeyboard = new KelvoSoftKeyboard(screen, translateKey, deliver);
    new KelvoPointer(screen, {
      taken: () => pointerTaken && !ended,
      deliver: deliverPointer,
      tapped: () => {
        if (!ended && cursorAt.visible) softKeyboard.focus();
      },
    });
    textLayer.layout(fit.scale);
    softKeyboard.place(cursorAt.row, cursorAt.column, fit.scale);
    applications = new KelvoApplicationSending(applicationsArea);
    askForFiles();
    // Once they are in, the worker's copy takes them from the browser's cache.
    Promise.all(arriving.values()).then(keepForOffline);
  }

  Module.preRun = [() => {
    const atlas = Module._kelvo_font_atlas();
    canvasScreen = new KelvoScreenCanvas(canvas, HEAPU8.slice(atlas, atlas + 4096));
    programReady = true;
  }];

  // The presents the text layer has not caught up with yet, each as its
  // cells and the indices of those that changed, oldest first.
  const textBehind = [];
  function catchUpText() {
    for (const behind of textBehind.splice(0)) textLayer.present(behind.cells, behind.changed);
  }
  // The page made whole, then `next` (if any).
  function settle(next) {
    return loadRest().then(() => {
      finish();
      catchUpText();
      if (next) next();
    }, (error) => console.error(error.message));
  }

  return {
    present(address, cursorRow, cursorColumn, cursorVisible, beeps) {
      cellsAddress = address;
      const cells = HEAPU8.subarray(address, address + 4000);
      // The first screen is drawn on the canvas before the page around it
      // changes, and the screen focused before that: neither then waits for
      // the page's style to be worked out again.
      if (firstScreen) screen.focus({ focusVisible: false });  // the ring is for finding the screen again by Tab
      const changed = canvasScreen.present(cells);
      showScreen();
      if (finished) textLayer.present(cells, changed);
      else textBehind.push({ cells: cells.slice(), changed });
      const cursorAttribute = cells[((cursorRow - 1) * 80 + cursorColumn - 1) * 2 + 1];
      cursor.present(cursorRow, cursorColumn, cursorVisible, cursorAttribute, changed.length > 0);
      if (finished && (cursorRow !== cursorAt.row || cursorColumn !== cursorAt.column)) {
        softKeyboard.place(cursorRow, cursorColumn, fit.scale);
      }
      cursorAt = { row: cursorRow, column: cursorColumn, visible: cursorVisible };
      if (finished && !cursorVisible && softKeyboard.focused()) screen.focus();
      if (beeps > 0) beep();
      if (firstScreen) {
        firstScreen = false;
        performance.mark('kelvo-first-screen');
        requestAnimationFrame(() => setTimeout(() => settle()));
        setTimeout(() => settle(), 100);  // a page out of view draws no frame
      }
    },
    takeInput() {
      return queue.length > 0 ? queue.shift() : -1;
    },
    waitInput(milliseconds) {
      if (queue.length > 0) return Promise.resolve(queue.shift());
      return new Promise((resolve) => {
        waiter = resolve;
        if (milliseconds >= 0) {
          waitTimer = setTimeout(() => {
            waiter = null;
            resolve(-1);
          }, milliseconds);
        }
      });
    },
    discardTypeAhead() {
      queue.length = 0;
    },
    takePointerInput(on) {
      pointerTaken = on;
    },
    // Whether the file `name` is one the page names and has not yet put in
    // its memory (or found missing), and the promise of its arrival.
    fileArriving(name) {
      return fileNames.includes(name) && (!filesAsked || arriving.has(name));
    },
    fileArrival(name) {
      askForFiles();
      return arriving.get(name) || Promise.resolve();
    },
    queryParameter(name) {
      return new URLSearchParams(window.location.search).get(name);
    },
    showStartMessage(message) {
      statusLine.textContent = `${message} `;
    },
    programEnded(exitCode, writtenFile) {
      ended = true;
      settle(() => {
        offerEnd(exitCode, writtenFile);
        endOffered = true;
      });
    },
    // For tests: the program's screen model as it stands (the program waits,
    // so it is what was presented; after its end, the last one presented)
    // and what the canvas has drawn of it, once the page is whole.
    ready() {
      return finished && textBehind.length === 0 && ended === endOffered;
    },
    snapshot() {
      // (The parts a page not yet whole lacks read as empty.)
      const live = !ended && cellsAddress !== 0;
      const model = live ? HEAPU8.subarray(cellsAddress, cellsAddress + 4000) : canvasScreen.cells;
      return {
        model: Array.from(model),
        drawn: canvasScreen.drawnState(),
        cursor: cursor.state(),
        texts: finished ? textLayer.texts.slice() : new Array(25).fill(''),
        announced: announcer.textContent,
        waiting: waiter !== null,
        queued: queue.length,
        ended,
        pointerInput: pointerTaken,
        fit: Object.assign({ keysShown: !keysPanel.hidden }, fit),
        softKeyboard: finished ? { focused: softKeyboard.focused(), text: softKeyboard.field.value } : { focused: false, text: '' },
      };
    },
  };
})();
Module.kelvoPage = kelvoPage;
