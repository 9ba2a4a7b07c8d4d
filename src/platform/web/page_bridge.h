// The functions the page gives the program (web/quarndellix_library.js):
// the terminal's bytes both ways, the board's geometry, the page's clocks,
// the end of the program, and Web Audio. Those marked "waits" suspend the
// program (Asyncify) and hand the browser back its main thread until they
// return.
//
// Lengths and counts are in bytes or samples; times as each one says.
#pragma once

#include <cstdint>

extern "C" {

// Gives bytes to the terminal emulator as they are.
void pageWrite(const char* bytes, int length);
// Moves up to capacity of the input bytes that have arrived into buffer;
// how many it moved.
int pageTakeInput(char* buffer, int capacity);
// Waits: returns when an input byte is there, or after milliseconds (when
// not negative).
void pageWaitInput(int milliseconds);
// Waits: returns after milliseconds, whatever arrives meanwhile.
void pageSleep(int milliseconds);
// Where the board's cells stand, for the page's touch picking and its
// reading aloud: grid rows and columns, screen columns from one grid column
// to the next, and from a cell's first column to its book's name; the
// screen rows of the prompts, the status figures and their headings.
void pageBoardGeometry(int gridRows, int gridColumns, int gridColumnWidth, int nameOffset,
                       int promptRow, int figuresRow, int headingsRow);
// Milliseconds on the page's steady clock (performance.now).
double pageNowMilliseconds();
// The local time of day, in seconds since midnight.
double pageSecondsSinceMidnight();

// The audio context's sample rate, or 0 when there is none yet (it comes
// with the first key or click) or it is closed.
int audioRate();
// Asks a context that is not running to start, and does not wait for it.
void audioStart();
// Whether the audio context runs, so that its clock moves.
bool audioRunning();
// Seconds on the audio context's clock (its currentTime).
double audioTime();
// Plays count samples at rate from when, in seconds on the audio clock.
void audioSchedule(const std::int16_t* samples, int count, int rate, double when);
// Stops everything scheduled at once, and lets the context rest.
void audioSilence();
}
