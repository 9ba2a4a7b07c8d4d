// The page around the program: the xterm.js terminal of 80 by 25 cells in
// the PC's sixteen text colours, the input bytes it gathers for the
// program, Web Audio for the tunes, what the page shows once the program has
// ended, and the keys and clicks that belong to the browser. Loaded by
// quarndellix_loading.js, which owns the loading message and the notice
// when the program cannot load. Parts of the page that are not always there
// (the touch keys, quarndellix_touch.js) register themselves on
// window.quarndellixParts before this script runs; each is called with the
// page once the terminal is open. Cells are counted from 1, as the
// terminal's mouse reports count them.
'use strict';

(function () {
  const columns = 80;
  const rows = 25;

  // The PC text colours in the order of the ANSI colours the renderer sends
  // (src/console/screen/render.cpp maps PC colour n to ANSI ansiOf[n & 7], bright
  // foregrounds as 90-97).
  const theme = {
    foreground: '#aaaaaa', background: '#000000', cursor: '#aaaaaa',
    cursorAccent: '#000000', selectionBackground: '#555555',
    black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
    blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
    brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55',
    brightYellow: '#ffff55', brightBlue: '#5555ff', brightMagenta: '#ff55ff',
    brightCyan: '#55ffff', brightWhite: '#ffffff',
  };

  const status = document.getElementById('status');
  const room = document.getElementById('screen');
  const host = document.getElementById('terminal');
  const encoder = new TextEncoder();
  const loading = window.quarndellixLoading;

  // The tests' view of the page: the terminal once the program runs, the
  // end, and (when asked for before the page loads) what goes to Web Audio.
  const quarndellix = {
    terminal: null, ended: false, exitStatus: null,
    wakeUps: 0,  // how many times a wait for input has ended
    lastSilence: null,  // what the last silencing cut: sources, audio time
    audioLog: window.quarndellixRecordAudio ? [] : null,
  };
  window.quarndellix = quarndellix;

  // The program did not load: the page says so.
  function fail(reason) {
    if (!quarndellix.ended) loading.fail(reason);
  }
  if (!window.Terminal) {
    fail('the terminal emulator (xterm.js) did not load');
    return;
  }

  const terminal = new window.Terminal({
    cols: columns, rows: rows, theme: theme, fontSize: 16,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
    // One line beyond the screen: the program's last line end may scroll
    // the final screen up by one, and the page scrolls back to show it whole.
    scrollback: 1, cursorBlink: false, allowProposedApi: false,
    // Bold or not, a colour stays the PC's colour.
    drawBoldTextInBrightColors: false, minimumContrastRatio: 1,
  });
  terminal.open(host);

  // Input: bytes wait here until the program takes them; a waiting program
  // is woken by the first one. Actions given to whenIdle run once the
  // program waits with every byte taken and the terminal has drawn all it
  // was given: the screen then shows what the input has made of it.
  let writing = 0;
  const idleActions = [];
  const page = {
    terminal: terminal,
    host: host,
    encoder: encoder,
    // Cells narrower than this many CSS pixels are too small to read.
    narrowestCell: 7,
    input: new Uint8Array(0),
    pushes: 0,  // how many times input has come
    waiter: null,
    waited: false,  // whether the program has ever waited for input
    // Set by the program (pageBoardGeometry): where the board's cells stand.
    board: null,
    // Called with the cell width in CSS pixels after each fit.
    fitted: [],
    write: function (bytes) {
      for (const observe of page.written) observe(bytes);
      ++writing;
      terminal.write(bytes, function () { --writing; page.runIdle(); });
    },
    push: function (bytes) {
      if (quarndellix.ended || bytes.length === 0) return;
      ++page.pushes;
      const joined = new Uint8Array(page.input.length + bytes.length);
      joined.set(page.input);
      joined.set(bytes, page.input.length);
      page.input = joined;
      page.wake();
    },
    wake: function () {
      const waiter = page.waiter;
      if (!waiter) return;
      page.waiter = null;
      ++quarndellix.wakeUps;
      clearTimeout(waiter.timer);
      waiter.wakeUp();
    },
    // A negative wait has no time limit: only input ends it.
    waitForInput: function (milliseconds, wakeUp) {
      const timer = milliseconds >= 0 ? setTimeout(page.wake, milliseconds) : null;
      page.waiter = { wakeUp: wakeUp, timer: timer };
      page.waited = true;
      // Bytes that came between the program's look and its wait.
      if (page.input.length > 0) setTimeout(page.wake, 0);
      // A write still being drawn runs the idle actions when it is done.
      if (writing === 0) setTimeout(page.runIdle, 0);
    },
    whenIdle: function (action) {
      idleActions.push(action);
      page.runIdle();
    },
    runIdle: function () {
      const isIdle = function () { return page.waiter && page.input.length === 0 && writing === 0; };
      while (idleActions.length > 0 && isIdle()) idleActions.shift()();
      if (isIdle()) for (const observe of page.idle) observe();
    },
    // The cell under a point of the page.
    cellAt: function (x, y) {
      const box = host.querySelector('.xterm-screen').getBoundingClientRect();
      const column = Math.min(columns, Math.max(1, Math.floor((x - box.left) * columns / box.width) + 1));
      const row = Math.min(rows, Math.max(1, Math.floor((y - box.top) * rows / box.height) + 1));
      return { column: column, row: row };
    },
    // The characters of a row from a column on.
    textAt: function (row, column, count) {
      const buffer = terminal.buffer.active;
      return buffer.getLine(buffer.viewportY + row - 1).translateToString(false, column - 1,
        column - 1 + count);
    },
    // Where a slot's cell starts on the screen: slots run down each grid
    // column of the board, then on to the next.
    slotCell: function (slot) {
      const board = page.board;
      const gridColumn = Math.floor((slot - 1) / board.rows);
      return { row: slot - board.rows * gridColumn, column: board.columnWidth * gridColumn + 1 };
    },
    // The slot whose band of columns holds a cell; 0 off the board's grid.
    slotOfCell: function (cell) {
      const board = page.board;
      const gridColumn = Math.floor((cell.column - 1) / board.columnWidth);
      if (cell.row > board.rows || gridColumn >= board.columns) return 0;
      return board.rows * gridColumn + cell.row;
    },
    // The text of a slot's cell on the board.
    cellText: function (slot) {
      const cell = page.slotCell(slot);
      return page.textAt(cell.row, cell.column, page.board.columnWidth);
    },
    // An unplaced book's cell has its name with a blank before it; the
    // cursor's cell has its mark, or a wrong pick's number, before that blank.
    holdsBook: function (text) {
      const name = page.board.nameOffset;
      return text[name - 1] === ' ' && text[name] !== ' ';
    },
    holdsCursor: function (text) {
      return page.holdsBook(text) && text[page.board.nameOffset - 2] !== ' ';
    },
    // The slot of the cursor's cell; 0 when no cell shows it.
    cursorSlot: function () {
      const board = page.board;
      for (let slot = 1; slot <= board.rows * board.columns; ++slot) {
        if (page.holdsCursor(page.cellText(slot))) return slot;
      }
      return 0;
    },
    // Called, without arguments, each time the program waits with every
    // byte taken and the terminal has drawn all it was given.
    idle: [],
    // Called with the bytes of each write, as the terminal is given them.
    written: [],
    audio: null,
  };

  // Keys that belong to the browser, which xterm.js then leaves alone: Tab
  // and Shift+Tab move the focus through the page, so that the keyboard can
  // always leave the game; and the browser's shortcuts that the game does
  // not read (Ctrl+L, F6, Alt with a letter). A terminal sends Alt with a
  // letter as ESC and the letter, which the game reads as those two keys;
  // the page knows the Alt key, so Alt+D never reaches the game at all.
  // WebKitGTK names the key of Shift+Tab "Unidentified" (GTK calls it
  // ISO_Left_Tab), so Tab is known by its key code too, as xterm.js knows it.
  terminal.attachCustomKeyEventHandler(function (event) {
    const ctrl = event.ctrlKey || event.metaKey;
    const tab = event.key === 'Tab' || event.keyCode === 9;
    return !((tab && !ctrl && !event.altKey) || event.key === 'F6' ||
      (ctrl && !event.altKey && /^l$/i.test(event.key)) ||
      (event.altKey && !ctrl && /^Key[A-Z]$/.test(event.code)));
  });
  // A press anywhere that is not a control (the margin, the status line)
  // gives the terminal the keys, rather than the page's body. The screen
  // reader's copy of the screen is left to its reading.
  document.addEventListener('mousedown', function (event) {
    if (event.target.closest('button, a, input, .reader, #terminal')) return;
    event.preventDefault();
    terminal.focus();
  });

  terminal.onData(function (text) { page.push(encoder.encode(text)); });
  terminal.onBinary(function (text) {
    page.push(Uint8Array.from(text, function (c) { return c.charCodeAt(0) & 0xff; }));
  });

  // The font size that fits the whole screen into the room the layout
  // leaves it: measured at one size and scaled, then stepped up while the
  // next size fits and down until it fits. Whole pixel sizes keep the
  // glyphs sharp. Where the height allows only cells narrower than the
  // narrowest readable one and the width has room, the cells are widened to
  // it by spacing the letters.
  function fit() {
    const screen = host.querySelector('.xterm-screen');
    if (!screen) return;
    const width = room.clientWidth;
    const height = room.clientHeight;
    const fits = function () {
      const box = screen.getBoundingClientRect();
      return box.width <= width && box.height <= height;
    };
    const set = function (size) { terminal.options.fontSize = size; };
    terminal.options.letterSpacing = 0;
    let size = terminal.options.fontSize;
    const box = screen.getBoundingClientRect();
    if (box.width > 0 && box.height > 0) {
      size = Math.max(6, Math.floor(size * Math.min(width / box.width, height / box.height)));
      set(size);
    }
    for (let tries = 0; tries < 8 && fits(); ++tries) {
      set(size + 1);
      if (!fits()) { set(size); break; }
      size += 1;
    }
    for (let tries = 0; tries < 16 && size > 6 && !fits(); ++tries) {
      size -= 1;
      set(size);
    }
    let cellWidth = screen.getBoundingClientRect().width / columns;
    if (cellWidth < page.narrowestCell) {
      // xterm.js's DOM renderer adds the spacing in whole device pixels.
      const ratio = window.devicePixelRatio || 1;
      terminal.options.letterSpacing = Math.ceil((page.narrowestCell - cellWidth) * ratio);
      if (fits()) cellWidth = screen.getBoundingClientRect().width / columns;
      else terminal.options.letterSpacing = 0;
    }
    for (const after of page.fitted) after(cellWidth);
  }

  // Web Audio: the context starts at the first key or click (browsers allow
  // sound only after one), rests once the last sample scheduled has been
  // heard, and wakes when the program plays again. A source ends when its
  // last sample has been rendered, which the output plays later by its
  // latency: the context runs on for that long and a margin, or for a
  // longer fixed margin where the browser does not say its output latency.
  //
  // A context's state follows a resume or a suspend only once the browser
  // has carried it out, and Firefox's still reads 'running' while a suspend
  // is on its way, its clock already stopping. So the page goes by what it
  // last asked for (awake), never by the state; the browser carries out the
  // requests in the order asked, so a tune that begins while the context is
  // on its way to rest asks it to run again, and is heard.
  const heardMargin = 0.1;
  const unknownLatencyMargin = 0.4;
  const audio = {
    context: null,
    sources: new Set(),
    resting: null,  // the timer that lets the context rest once all is heard
    awake: false,  // whether the page last asked the context to run, not to rest
    wake: function () {
      audio.awake = true;
      return audio.context.resume().catch(function () {});
    },
    rest: function () {
      audio.awake = false;
      audio.context.suspend();
    },
    start: function () {
      if (audio.context) {
        // Within a key's handler, for a tune that a browser would not start without one.
        if (audio.sources.size > 0) audio.wake();
        return;
      }
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio.context = new Context();
      // Started once within the key's handler, it may start again without
      // one; it rests until the program plays.
      audio.wake().then(function () {
        if (audio.awake && audio.sources.size === 0 && audio.resting === null) audio.rest();
      });
    },
    // The rate to render at, or 0 for no sound.
    rate: function () {
      const context = audio.context;
      return !context || context.state === 'closed' ? 0 : context.sampleRate;
    },
    // Never waits: a context that is not running is asked to start, and
    // what is scheduled meanwhile sounds once it runs (or never, if it does not).
    resume: function () {
      const context = audio.context;
      if (!context || context.state === 'closed') return;
      audio.keepRunning();
      audio.wake();
    },
    keepRunning: function () {
      clearTimeout(audio.resting);
      audio.resting = null;
    },
    // Seconds from the last sample rendered to its being heard, and a margin.
    untilHeard: function () {
      const context = audio.context;
      const latency = context.outputLatency;
      const known = typeof latency === 'number' && latency > 0;
      return (context.baseLatency || 0) + (known ? latency + heardMargin : unknownLatencyMargin);
    },
    restOnceHeard: function () {
      audio.keepRunning();
      audio.resting = setTimeout(function () {
        audio.resting = null;
        if (audio.sources.size === 0 && audio.awake) audio.rest();
      }, audio.untilHeard() * 1000);
    },
    // A context on its way to rest is not running, whatever its state says.
    running: function () { return audio.awake && audio.context.state === 'running'; },
    // The context's clock as the program reads it: the same throughout a
    // task, as Firefox gives it, so that what the program decides from one
    // reading holds until it next yields: a tune that it finds still
    // sounding is then timed on from it, and started where it ends.
    // Chromium and WebKitGTK move the clock within a task.
    taskTime: null,
    time: function () {
      if (!audio.context) return 0;
      if (audio.taskTime === null) {
        audio.taskTime = audio.context.currentTime;
        queueMicrotask(function () { audio.taskTime = null; });
      }
      return audio.taskTime;
    },
    schedule: function (samples, rate, when) {
      const context = audio.context;
      if (!context) return;
      if (quarndellix.audioLog) {
        quarndellix.audioLog.push({ when: when, rate: rate, at: context.currentTime,
                                    samples: Array.from(samples) });
      }
      const buffer = context.createBuffer(1, samples.length, rate);
      const channel = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      source.onended = function () {
        audio.sources.delete(source);
        if (audio.sources.size === 0) audio.restOnceHeard();
      };
      audio.keepRunning();
      audio.sources.add(source);
      source.start(when);
    },
    silence: function () {
      quarndellix.lastSilence = { sources: audio.sources.size, time: audio.time() };
      for (const source of audio.sources) {
        source.onended = null;
        try { source.stop(); } catch { /* never started */ }
        source.disconnect();
      }
      audio.sources.clear();
      audio.keepRunning();
      if (audio.awake) audio.rest();
    },
  };
  page.audio = audio;
  quarndellix.audioState = function () { return audio.context ? audio.context.state : 'none'; };
  quarndellix.audioSources = function () { return audio.sources.size; };
  for (const type of ['keydown', 'pointerdown', 'touchstart']) {
    window.addEventListener(type, audio.start, { capture: true, passive: true });
  }

  // The query text is the command line: "?/E/B" as "quarndellix /E/B". A
  // query that is not valid percent-encoding is taken as it stands.
  const search = location.search.slice(1).replace(/\+/g, ' ');
  let commandLine = search;
  try {
    commandLine = decodeURIComponent(search);
  } catch (e) {
    if (!(e instanceof URIError)) throw e;
  }

  // The command line without what shows the help screen: every slash that
  // is not followed by one of the game's option letters (B, E, I and O, as
  // src/screens/start_up.cpp reads them), with the character after it,
  // taken whole however many UTF-16 units it has.
  function withoutHelp(text) {
    return text.replace(/\/(?![BEIO])[^/]?/giu, '');
  }

  // The program's end: the final screen stays, a line below says so, and
  // the next key, click or tap starts the page again with the same query.
  // A program that ended before it ever waited for a key has shown the help
  // screen; it starts again without the options that showed it.
  function ended(exitStatus) {
    quarndellix.ended = true;
    quarndellix.exitStatus = exitStatus;
    loading.done();
    document.body.classList.add('ended');
    // The program's end action has silenced its tunes; whatever is left, now.
    if (audio.sources.size > 0) audio.silence();
    terminal.scrollToTop();
    status.textContent = 'The game has ended. A key, click or tap starts it again.';
    const next = page.waited ? commandLine : withoutHelp(commandLine);
    const again = function () {
      if (next === commandLine) {
        location.reload();
      } else {
        location.search = next ? '?' + encodeURIComponent(next).replace(/%2F/gi, '/') : '';
      }
    };
    // In capture, as the terminal stops the keys it handles from bubbling.
    // The key or tap that ended the game has passed the window's capture
    // already, so these wait for the next one.
    window.addEventListener('keydown', again, { once: true, capture: true });
    window.addEventListener('pointerdown', again, { once: true, capture: true });
  }

  // Until the program runs, an error anywhere (a fetch of its WebAssembly
  // refused, say) means it did not load.
  const notLoaded = function (event) {
    fail(event.reason !== undefined ? event.reason : event.message);
  };
  window.addEventListener('error', notLoaded);
  window.addEventListener('unhandledrejection', notLoaded);
  const started = function () {
    window.removeEventListener('error', notLoaded);
    window.removeEventListener('unhandledrejection', notLoaded);
    quarndellix.terminal = terminal;
  };

  window.Module = {
    page: page,
    arguments: commandLine.split(/\s+/).filter(function (word) { return word.length > 0; }),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: started,
    onExit: ended,
    onAbort: fail,
    // The WebAssembly the loading fetched, compiled as it comes where the
    // server names its type.
    instantiateWasm: function (imports, receive) {
      loading.program.then(function (response) {
        if (WebAssembly.instantiateStreaming &&
            /^application\/wasm\b/.test(response.headers.get('Content-Type'))) {
          return WebAssembly.instantiateStreaming(response, imports);
        }
        return response.arrayBuffer().then(function (bytes) {
          return WebAssembly.instantiate(bytes, imports);
        });
      }).then(function (made) { receive(made.instance, made.module); }, fail);
      return {};
    },
  };

  // The loading message stays until the program's first screen.
  page.idle.push(loading.done);
  for (const part of window.quarndellixParts || []) part(page);
  fit();
  // At once as the window changes, and whenever else the layout changes
  // the room (the touch keys, the device's keyboard).
  window.addEventListener('resize', fit);
  new ResizeObserver(fit).observe(room);
  terminal.focus();
})();
