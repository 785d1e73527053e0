// The page around one program. It starts fetching the font atlas and the
// files the page names (the body's data-files: the articles beside the
// reader) while the WebAssembly module loads, and lets the program start
// once they are in the page's memory; a file the host does not have is
// simply not there, as on a disk. It then draws what the program presents
// (screen_canvas.js, text_layer.js), queues the keys (keyboard.js) and wakes
// the program's key wait, and when the program ends keeps the last screen
// and offers, on the line under it, to start again and to download the file
// the program wrote.
const kelvoPage = (() => {
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('screen-canvas');
  const layer = document.getElementById('screen-text');
  const announcer = document.getElementById('screen-announcer');
  const statusLine = document.getElementById('status-line');
  const programName = document.body.dataset.program;
  const fileNames = (document.body.dataset.files || '').split(/\s+/).filter((name) => name !== '');

  const fetchBytes = (name) => fetch(name).then(
      (response) => (response.ok ? response.arrayBuffer().then((buffer) => new Uint8Array(buffer)) : null),
      () => null);
  const fontLoad = fetchBytes('vga8x16.font');
  const fileLoads = fileNames.map((name) => fetchBytes(name).then((bytes) => ({ name, bytes })));

  let canvasScreen = null;
  let textLayer = null;
  let cellsAddress = 0;
  let firstScreen = true;
  let ended = false;
  const queue = [];
  let waiter = null;
  let waitTimer = 0;
  let audio = null;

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
    if (lengthBytesUTF8(key) >= 64 || lengthBytesUTF8(code) >= 64) return -2;  // no key of ours has such a name
    if (keyNames === 0) keyNames = Module._malloc(128);
    stringToUTF8(key, keyNames, 64);
    stringToUTF8(code, keyNames + 64, 64);
    return Module._kelvo_key_pressed(keyNames, keyNames + 64, modifiers);
  }

  // The largest whole number of device pixels per screen pixel that fits.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.min(window.innerWidth * ratio / 640,
                          (window.innerHeight - statusLine.offsetHeight - 8) * ratio / 400);
    const scale = Math.max(1, Math.floor(room)) / ratio;
    for (const element of [screen, canvas]) {
      element.style.width = `${640 * scale}px`;
      element.style.height = `${400 * scale}px`;
    }
    textLayer.layout(scale);
  }

  function offerEnd(exitCode, writtenFile) {
    const parts = [document.createTextNode(`${programName} has ended. `)];
    const again = document.createElement('button');
    again.textContent = 'Start again';
    again.addEventListener('click', () => window.location.reload());
    parts.push(again);
    let written = null;
    try {
      if (writtenFile !== '') written = FS.readFile(writtenFile);
    } catch (error) {
      written = null;  // the run ended before the file was made
    }
    if (written !== null) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([written], { type: 'application/octet-stream' }));
      link.download = writtenFile;
      link.id = 'written-file';
      link.textContent = `Download ${writtenFile}`;
      parts.push(document.createTextNode(' '), link);
    }
    statusLine.append(...parts);
    statusLine.dataset.exitCode = String(exitCode);
    again.focus();
  }

  Module.preRun = [() => {
    addRunDependency('kelvo-page');
    Promise.all([fontLoad, ...fileLoads]).then(([font, ...files]) => {
      if (font === null || font.length !== 4096) {
        statusLine.textContent = 'The screen font could not be loaded; reload the page to try again.';
        return;
      }
      canvasScreen = new KelvoScreenCanvas(canvas, font);
      // Asked of the program once it runs.
      const glyphs = () => Array.from({ length: 256 }, (_, code) => String.fromCodePoint(Module._kelvo_unicode_of(code)));
      textLayer = new KelvoTextLayer(layer, announcer, glyphs);
      new KelvoKeyboard(screen, translateKey, textLayer, deliver);
      layout();
      window.addEventListener('resize', layout);
      for (const file of files) {
        if (file.bytes !== null) FS.writeFile(file.name, file.bytes);
      }
      screen.focus();
      removeRunDependency('kelvo-page');
    });
  }];

  return {
    present(address, cursorRow, cursorColumn, cursorVisible, beeps) {
      cellsAddress = address;
      const cells = HEAPU8.subarray(address, address + 4000);
      const changed = canvasScreen.present(cells, cursorRow, cursorColumn, cursorVisible);
      textLayer.present(cells, changed);
      if (beeps > 0) beep();
      if (firstScreen) {
        firstScreen = false;
        performance.mark('kelvo-first-screen');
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
    queryParameter(name) {
      return new URLSearchParams(window.location.search).get(name);
    },
    showStartMessage(message) {
      statusLine.textContent = `${message} `;
    },
    programEnded(exitCode, writtenFile) {
      ended = true;
      offerEnd(exitCode, writtenFile);
    },
    // For tests: the program's screen model as it stands (the program waits,
    // so it is what was presented; after its end, the last one presented)
    // and what the canvas has drawn of it.
    ready() {
      return canvasScreen !== null;
    },
    snapshot() {
      const live = !ended && cellsAddress !== 0;
      const model = live ? HEAPU8.subarray(cellsAddress, cellsAddress + 4000) : canvasScreen.cells;
      return {
        model: Array.from(model),
        drawn: canvasScreen.drawnState(),
        texts: textLayer.texts.slice(),
        announced: announcer.textContent,
        waiting: waiter !== null,
        queued: queue.length,
        ended,
      };
    },
  };
})();
Module.kelvoPage = kelvoPage;
