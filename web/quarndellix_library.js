// The page's side of src/platform/web/page_bridge.h, linked into the
// program with --js-library. The state lives on Module.page, which the page
// (quarndellix_page.js) fills in before the program starts: the emulator to
// write to, the input bytes that have arrived, and the audio context.
//
// The waiting functions suspend the program through Asyncify and give the
// browser its thread back until an input byte or the timer wakes them;
// nothing waits for the audio context.

mergeInto(LibraryManager.library, {
  // Wakes the program; the exit it may come to unwinds its stack with an
  // ExitStatus, which ends it here rather than as an uncaught error.
  $quarndellixResume: function (wakeUp) {
    return function (value) {
      try {
        wakeUp(value);
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
      }
    };
  },

  pageWrite: function (bytes, length) {
    Module.page.write(HEAPU8.slice(bytes, bytes + length));
  },

  pageTakeInput: function (buffer, capacity) {
    const input = Module.page.input;
    const count = Math.min(capacity, input.length);
    HEAPU8.set(input.subarray(0, count), buffer);
    Module.page.input = input.slice(count);
    return count;
  },

  pageWaitInput__deps: ['$quarndellixResume'],
  pageWaitInput: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.page.waitForInput(milliseconds, quarndellixResume(wakeUp));
    });
  },

  pageSleep__deps: ['$quarndellixResume'],
  pageSleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      setTimeout(quarndellixResume(wakeUp), milliseconds);
    });
  },

  pageBoardGeometry: function (rows, columns, columnWidth, nameOffset, promptRow, figuresRow,
                               headingsRow) {
    Module.page.board = { rows: rows, columns: columns, columnWidth: columnWidth,
                          nameOffset: nameOffset, promptRow: promptRow, figuresRow: figuresRow,
                          headingsRow: headingsRow };
  },

  pageNowMilliseconds: function () {
    return performance.now();
  },

  pageSecondsSinceMidnight: function () {
    const now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() +
      now.getMilliseconds() / 1000;
  },

  audioRate: function () {
    return Module.page.audio.rate();
  },

  audioStart: function () {
    Module.page.audio.resume();
  },

  audioRunning: function () {
    return Module.page.audio.running();
  },

  audioTime: function () {
    return Module.page.audio.time();
  },

  audioSchedule: function (samples, count, rate, when) {
    const start = samples >> 1;
    Module.page.audio.schedule(HEAP16.subarray(start, start + count), rate, when);
  },

  audioSilence: function () {
    Module.page.audio.silence();
  },
});
