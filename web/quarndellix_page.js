// The page around the program: the xterm.js terminal of 80 by 25 cells in
// the PC's sixteen text colours, the input bytes it gathers for the
// program, Web Audio for the tunes, the touch keys, and what the page shows
// once the program has ended. Cells are counted from 1, as the terminal's
// mouse reports count them.
'use strict';

(function () {
  const columns = 80;
  const rows = 25;

  // The PC text colours in the order of the ANSI colours the renderer sends
  // (src/console/render.cpp maps PC colour n to ANSI ansiOf[n & 7], bright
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
  const keys = document.getElementById('keys');
  const host = document.getElementById('terminal');
  const encoder = new TextEncoder();
  const touchDevice = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;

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

  // The font size that fits the whole screen into the window: measured at
  // one size and scaled, then stepped up while the next size fits and down
  // until it fits. Whole pixel sizes keep the glyphs sharp.
  function fit() {
    const screen = host.querySelector('.xterm-screen');
    if (!screen) return;
    const reserved = (keys.hidden ? 0 : keys.offsetHeight + 8) + status.offsetHeight + 12;
    const width = window.innerWidth - 8;
    const height = window.innerHeight - reserved;
    const fits = function () {
      const box = screen.getBoundingClientRect();
      return box.width <= width && box.height <= height;
    };
    const set = function (size) { terminal.options.fontSize = size; };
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
  }

  // Input: bytes wait here until the program takes them; a waiting program
  // is woken by the first one.
  const page = {
    input: new Uint8Array(0),
    waiter: null,
    write: function (bytes) { terminal.write(bytes); },
    push: function (bytes) {
      if (quarndellix.ended || bytes.length === 0) return;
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
      // Bytes that came between the program's look and its wait.
      if (page.input.length > 0) setTimeout(page.wake, 0);
    },
    audio: null,
  };

  terminal.onData(function (text) { page.push(encoder.encode(text)); });
  terminal.onBinary(function (text) {
    page.push(Uint8Array.from(text, function (c) { return c.charCodeAt(0) & 0xff; }));
  });

  // Web Audio: the context starts at the first key or click (browsers allow
  // sound only after one), rests whenever nothing is scheduled, and wakes
  // when the program plays again.
  const audio = {
    context: null,
    sources: new Set(),
    start: function () {
      if (audio.context) {
        if (audio.context.state === 'suspended' && audio.sources.size > 0) audio.context.resume();
        return;
      }
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      audio.context = new Context();
      audio.context.resume().then(function () {
        if (audio.sources.size === 0) audio.context.suspend();
      });
    },
    open: function () {
      const context = audio.context;
      if (!context || context.state === 'closed') return Promise.resolve(0);
      if (context.state === 'running') return Promise.resolve(context.sampleRate);
      const resumed = context.resume().then(function () { return context.sampleRate; });
      const late = new Promise(function (resolve) { setTimeout(resolve, 500, 0); });
      return Promise.race([resumed, late]).catch(function () { return 0; });
    },
    time: function () { return audio.context ? audio.context.currentTime : 0; },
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
        if (audio.sources.size === 0 && context.state === 'running') context.suspend();
      };
      audio.sources.add(source);
      source.start(when);
    },
    silence: function () {
      quarndellix.lastSilence = { sources: audio.sources.size, time: audio.time() };
      for (const source of audio.sources) {
        source.onended = null;
        try { source.stop(); } catch (e) { /* never started */ }
        source.disconnect();
      }
      audio.sources.clear();
      if (audio.context && audio.context.state === 'running') audio.context.suspend();
    },
  };
  page.audio = audio;
  for (const type of ['keydown', 'pointerdown', 'touchstart']) {
    window.addEventListener(type, audio.start, { capture: true, passive: true });
  }

  // Touch: a tap picks like a click (a motion report to the tapped cell,
  // then a press and a release of the left button), and opens the device's
  // keyboard; the key row sends what the keyboard may lack.
  function cellAt(x, y) {
    const box = host.querySelector('.xterm-screen').getBoundingClientRect();
    const column = Math.min(columns, Math.max(1, Math.floor((x - box.left) * columns / box.width) + 1));
    const row = Math.min(rows, Math.max(1, Math.floor((y - box.top) * rows / box.height) + 1));
    return { column: column, row: row };
  }
  function sendTap(cell) {
    if (terminal.modes.mouseTrackingMode === 'none') return;
    const at = ';' + cell.column + ';' + cell.row;
    page.push(encoder.encode('\x1b[<35' + at + 'M'));
    // The press after the motion has been read, as a pointer would arrive.
    setTimeout(function () { page.push(encoder.encode('\x1b[<0' + at + 'M\x1b[<0' + at + 'm')); }, 30);
  }
  let touchStart = null;
  host.addEventListener('touchstart', function (event) {
    if (event.touches.length !== 1) { touchStart = null; return; }
    const touch = event.touches[0];
    touchStart = { x: touch.clientX, y: touch.clientY };
  }, { passive: true });
  host.addEventListener('touchend', function (event) {
    if (!touchStart || event.changedTouches.length !== 1) return;
    const touch = event.changedTouches[0];
    const moved = Math.hypot(touch.clientX - touchStart.x, touch.clientY - touchStart.y);
    touchStart = null;
    if (moved > 12) return;
    // No emulated mouse events after this touch: the tap's reports go out here.
    event.preventDefault();
    sendTap(cellAt(touch.clientX, touch.clientY));
    terminal.focus();
  });

  function unescape(text) {
    return text.replace(/\\x([0-9a-f]{2})/gi, function (all, hex) {
      return String.fromCharCode(parseInt(hex, 16));
    }).replace(/\\r/g, '\r');
  }
  if (touchDevice) {
    keys.hidden = false;
    for (const button of keys.querySelectorAll('button')) {
      const bytes = encoder.encode(unescape(button.dataset.bytes));
      // Pressed without taking the focus from the terminal.
      button.addEventListener('pointerdown', function (event) {
        event.preventDefault();
        page.push(bytes);
      });
    }
  }

  // The program's end: the final screen stays, a line below says so, and
  // the next key or click starts the page again with the same query.
  function ended(status) {
    quarndellix.ended = true;
    quarndellix.exitStatus = status;
    // The program's end action has silenced its tunes; whatever is left, now.
    if (audio.sources.size > 0) audio.silence();
    terminal.scrollToTop();
    document.getElementById('status').textContent =
      'The game has ended. Press a key or click to start it again.';
    setTimeout(function () {
      const again = function () { location.reload(); };
      // In capture: the terminal stops the keys it handles from bubbling.
      window.addEventListener('keydown', again, { once: true, capture: true });
      window.addEventListener('pointerdown', again, { once: true, capture: true });
    }, 0);
  }

  // The query text is the command line: "?/E/B" as "quarndellix /E/B".
  const query = decodeURIComponent(location.search.slice(1).replace(/\+/g, ' '));
  // The tests' view of the page: the terminal once the program runs, the
  // end, and (when asked for before the page loads) what goes to Web Audio.
  const quarndellix = {
    terminal: null, ended: false, exitStatus: null,
    wakeUps: 0,  // how many times a wait for input has ended
    lastSilence: null,  // what the last silencing cut: sources, audio time
    audioLog: window.quarndellixRecordAudio ? [] : null,
    audioState: function () { return audio.context ? audio.context.state : 'none'; },
    audioSources: function () { return audio.sources.size; },
  };
  window.quarndellix = quarndellix;

  window.Module = {
    page: page,
    arguments: query.split(/\s+/).filter(function (word) { return word.length > 0; }),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    onRuntimeInitialized: function () { quarndellix.terminal = terminal; },
    onExit: ended,
  };

  fit();
  window.addEventListener('resize', fit);
  terminal.focus();
  const program = document.createElement('script');
  program.src = 'quarndellix.js';
  document.body.appendChild(program);
})();
