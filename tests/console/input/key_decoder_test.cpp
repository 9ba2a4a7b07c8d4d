// The key decoder from tables: byte strings as terminals send them, and the
// key texts and mouse reports they must give. Times are seconds on a manual
// clock; nothing sleeps.
#include "console/input/key_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/input/keys.h"

namespace console {
namespace {

// An event as a short readable word: 'a' for a character key, #13 for a
// control character, scan72 for character 0 and a scan code, and
// press0@10,5 (action, button, column, row) for a mouse report.
std::string describe(const InputEvent& event) {
  if (event.key) {
    const Text& key = *event.key;
    if (key.size() == 2 && key[0] == '\0') {
      return "scan" + std::to_string(static_cast<unsigned char>(key[1]));
    }
    if (key.size() == 1) {
      const auto c = static_cast<unsigned char>(key[0]);
      if (c >= 32 && c < 127) return std::string("'") + key + "'";
      return "#" + std::to_string(c);
    }
    return "bad-key(" + std::to_string(key.size()) + ")";
  }
  if (event.mouse) {
    const MouseEvent& m = *event.mouse;
    const char* action = m.action == MouseEvent::Action::Press     ? "press"
                         : m.action == MouseEvent::Action::Release ? "release"
                         : m.action == MouseEvent::Action::Motion  ? "motion"
                                                                   : "wheel";
    return action + std::to_string(m.button) + "@" + std::to_string(m.column) + "," +
           std::to_string(m.row);
  }
  return "empty-event";
}

// The word describe gives a special key.
std::string scan(int code) {
  return "scan" + std::to_string(code);
}

std::vector<std::string> drain(KeyDecoder& decoder) {
  std::vector<std::string> out;
  while (auto event = decoder.next()) out.push_back(describe(*event));
  return out;
}

std::string join(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return "[" + text + "]";
}

// Printable form of raw bytes for failure messages.
std::string visible(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == 0x1b) {
      out += "\\e";
    } else if (c >= 32 && c < 127) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// Bytes that arrive at `at` while the program waits for input, as the
// console meets them: its wait ends then, a look that finds nothing lets
// whatever was held past its time go (advance), and the bytes are read
// (feedWaiting).
void arrive(KeyDecoder& decoder, std::string_view bytes, double at) {
  decoder.advance(at);
  decoder.feedWaiting(bytes, at);
}

// All bytes in one read, then enough quiet time for any ESC to count alone.
std::vector<std::string> decodeAtOnce(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.feedWaiting(bytes, 0.0);
  decoder.advance(10.0);
  return drain(decoder);
}

// One byte per read, a millisecond apart.
std::vector<std::string> decodeByteByByte(std::string_view bytes) {
  KeyDecoder decoder;
  double now = 0.0;
  for (char c : bytes) {
    arrive(decoder, std::string_view(&c, 1), now);
    now += 0.001;
  }
  decoder.advance(now + 10.0);
  return drain(decoder);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> expected;
};

std::string x10(int code, int column, int row) {
  return std::string("\x1b[M") + static_cast<char>(code + 32) + static_cast<char>(column + 32) +
         static_cast<char>(row + 32);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // Ordinary keys and the control keys.
      {"letters digits punctuation", "aZ9 ,.~", {"'a'", "'Z'", "'9'", "' '", "','", "'.'", "'~'"}},
      {"enter as CR", "\r", {"#13"}},
      {"enter as LF", "\n", {"#13"}},
      {"CR LF is one enter", "\r\n", {"#13"}},
      {"two enters", "\r\r", {"#13", "#13"}},
      {"LF LF is two enters", "\n\n", {"#13", "#13"}},
      {"tab", "\t", {"#9"}},
      {"backspace as DEL", "\x7f", {"#8"}},
      {"backspace as BS", "\b", {"#8"}},
      {"ctrl letter", "\x01", {"#1"}},
      {"ctrl-@ is the PC's ctrl-2", std::string(1, '\0'), {"scan3"}},
      // Cursor keys, normal and application forms.
      {"arrows CSI",
       "\x1b[A\x1b[B\x1b[C\x1b[D",
       {scan(keys::Up), scan(keys::Down), scan(keys::Right), scan(keys::Left)}},
      {"arrows SS3",
       "\x1bOA\x1bOB\x1bOC\x1bOD",
       {scan(keys::Up), scan(keys::Down), scan(keys::Right), scan(keys::Left)}},
      {"home end CSI", "\x1b[H\x1b[F", {scan(keys::Home), scan(keys::End)}},
      {"home end SS3", "\x1bOH\x1bOF", {scan(keys::Home), scan(keys::End)}},
      {"home end VT220", "\x1b[1~\x1b[4~", {scan(keys::Home), scan(keys::End)}},
      {"home end rxvt", "\x1b[7~\x1b[8~", {scan(keys::Home), scan(keys::End)}},
      {"editing keys",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {scan(keys::Insert), scan(keys::Delete), scan(keys::PageUp), scan(keys::PageDown)}},
      // Function keys.
      {"F1-F4 SS3",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {scan(keys::F1), scan(keys::F1 + 1), scan(keys::F1 + 2), scan(keys::F1 + 3)}},
      {"F1-F5 rxvt",
       "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       {scan(keys::F1), scan(keys::F1 + 1), scan(keys::F1 + 2), scan(keys::F1 + 3),
        scan(keys::F1 + 4)}},
      {"F6-F10",
       "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {scan(keys::F1 + 5), scan(keys::F1 + 6), scan(keys::F1 + 7), scan(keys::F1 + 8),
        scan(keys::F10)}},
      {"F11 F12", "\x1b[23~\x1b[24~", {scan(keys::F11), scan(keys::F12)}},
      {"F1-F5 Linux console",
       "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {scan(keys::F1), scan(keys::F1 + 1), scan(keys::F1 + 2), scan(keys::F1 + 3),
        scan(keys::F1 + 4)}},
      // xterm's modifier forms give the PC's codes for the same combination.
      {"ctrl up", "\x1b[1;5A", {scan(keys::CtrlUp)}},
      {"shift up is up", "\x1b[1;2A", {scan(keys::Up)}},
      {"alt left", "\x1b[1;3D", {scan(keys::AltLeft)}},
      {"meta counts as alt", "\x1b[1;9A", {scan(keys::AltUp)}},
      {"ctrl shift right takes ctrl", "\x1b[1;6C", {scan(keys::CtrlRight)}},
      {"ctrl page up", "\x1b[5;5~", {scan(keys::CtrlPageUp)}},
      {"ctrl F1", "\x1b[1;5P", {scan(keys::CtrlF1)}},
      {"shift F5", "\x1b[15;2~", {scan(keys::ShiftF1 + 4)}},
      {"alt F10", "\x1b[21;3~", {scan(keys::AltF1 + 9)}},
      {"ctrl F12", "\x1b[24;5~", {scan(keys::CtrlF12)}},
      {"SS3 with modifier", "\x1bO5A", {scan(keys::CtrlUp)}},
      {"back tab", "\x1b[Z", {scan(keys::BackTab)}},
      {"back tab Linux console", "\x1b\t", {scan(keys::BackTab)}},
      {"shifted F3 and F10, rxvt and Linux console",
       "\x1b[25~\x1b[34~",
       {scan(keys::ShiftF1 + 2), scan(keys::ShiftF1 + 9)}},
      // rxvt's own forms.
      {"rxvt ctrl insert", "\x1b[2^", {scan(keys::CtrlInsert)}},
      {"rxvt shift delete", "\x1b[3$", {scan(keys::Delete)}},
      {"rxvt ctrl shift home", "\x1b[7@", {scan(keys::CtrlHome)}},
      {"rxvt ctrl F1", "\x1b[11^", {scan(keys::CtrlF1)}},
      {"rxvt shift arrows",
       "\x1b[a\x1b[b\x1b[c\x1b[d",
       {scan(keys::Up), scan(keys::Down), scan(keys::Right), scan(keys::Left)}},
      {"rxvt ctrl arrows", "\x1bOa\x1bOc", {scan(keys::CtrlUp), scan(keys::CtrlRight)}},
      {"application keypad", "\x1bOp\x1bOy\x1bOk\x1bOM", {"'0'", "'9'", "'+'", "#13"}},
      // ESC on its own, and ESC before a byte that starts nothing: ESC, then
      // that byte read anew. GNU screen sends a lone ESC with the next key,
      // and Alt with a key is ESC and the key.
      {"lone escape", "\x1b", {"#27"}},
      {"two escapes", "\x1b\x1b", {"#27", "#27"}},
      {"escape then arrow", "\x1b\x1b[A", {"#27", scan(keys::Up)}},
      {"escape then letters", "\x1by\x1bY\x1bn", {"#27", "'y'", "#27", "'Y'", "#27", "'n'"}},
      {"escape then digit, punctuation, space",
       "\x1b"
       "1\x1b;\x1b ",
       {"#27", "'1'", "#27", "';'", "#27", "' '"}},
      {"escape then enter, backspace, a control key",
       "\x1b\r\x1b\x7f\x1b\x01",
       {"#27", "#13", "#27", "#8", "#27", "#1"}},
      {"escape then a UTF-8 letter", "\x1b\xc3\xa9", {"#27", "#130"}},
      {"escape then the end of a string", "\x1b\\q", {"#27", "'\\'", "'q'"}},
      // Keys with no PC code and sequences no key sends are swallowed whole.
      {"unknown tilde number", "\x1b[99~q", {"'q'"}},
      {"unknown final", "\x1b[1;5Xq", {"'q'"}},
      {"device attributes reply", "\x1b[?1;2cq", {"'q'"}},
      {"secondary attributes reply", "\x1b[>0;276;0cq", {"'q'"}},
      {"focus in and out", "\x1b[I\x1b[Oq", {"'q'"}},
      {"bracketed paste marks", "\x1b[200~a\x1b[201~", {"'a'"}},
      {"begin key has no code", "\x1b[E\x1bOEq", {"'q'"}},
      {"unknown SS3", "\x1bOzq", {"'q'"}},
      {"arrow with a count", "\x1b[2Aq", {"'q'"}},
      {"sequence broken by a control byte", "\x1b[1\x01", {"#1"}},
      // A sequence of no known form goes whole, up to its final byte: its
      // tail must never read as typed letters (Y, or G).
      {"parameter after an intermediate", "\x1b[1-2gq", {"'q'"}},
      {"SGR mouse report with a negative number", "\x1b[<-1;1;1Yq", {"'q'"}},
      {"SGR mouse report with a negative row", "\x1b[<0;-5;3Mq", {"'q'"}},
      {"CAN cancels a sequence", "\x1b[1;5\x18q", {"'q'"}},
      {"SUB cancels a sequence", "\x1b[<0;1\x1aq", {"'q'"}},
      {"sequence broken by a new one", "\x1b[1\x1b[B", {scan(keys::Down)}},
      {"unfinished sequence at the end", "\x1b[1;5", {}},
      {"unfinished SS3 at the end", "\x1bO", {}},
      {"overlong parameters", "\x1b[" + std::string(100, '1') + "Ab", {"'b'"}},
      {"overlong SS3 parameters", "\x1bO" + std::string(100, '1') + "Ab", {"'b'"}},
      // Control strings go whole, to their terminator: ST (ESC \ or, in
      // UTF-8, C2 9C), BEL for an OSC; CAN and SUB cancel one, and an ESC
      // before anything but \ ends it and starts what follows.
      {"OSC colour reply ended by ST", "\x1b]11;rgb:0/0/0\x1b\\g", {"'g'"}},
      {"OSC ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07r", {"'r'"}},
      {"OSC ended by ST in UTF-8", "\x1b]0;title\xc2\x9cq", {"'q'"}},
      {"DCS XTVERSION reply", "\x1bP>|xterm(380)\x1b\\g", {"'g'"}},
      {"DCS not ended by BEL", "\x1bP1$r0m\x07x\x1b\\y", {"'y'"}},
      {"APC, PM and SOS",
       "\x1b_Gi=1;OK\x1b\\a\x1b^private\x1b\\b\x1bXstring\x1b\\c",
       {"'a'", "'b'", "'c'"}},
      {"strings opened by C1 controls in UTF-8",
       "\xc2\x9d"
       "11;rgb:0/0/0\x07"
       "a\xc2\x90>|st\xc2\x9c"
       "b",
       {"'a'", "'b'"}},
      {"a lone 9C is a continuation byte, not ST",
       "\x1b]0;\xc3\x9c\x9c"
       "br\x1b\\q",
       {"'q'"}},
      {"UTF-8 text inside a string",
       "\x1b]2;\xc3\x9c"
       "ber \xe2\x96\xba\x07q",
       {"'q'"}},
      {"CAN cancels a string", "\x1b]11;rgb\x18q", {"'q'"}},
      {"SUB cancels a string", "\x1bP>|xt\x1aq", {"'q'"}},
      {"ESC ends a string and starts a sequence", "\x1b]11;rgb\x1b[Aq", {scan(keys::Up), "'q'"}},
      {"ESC ends a string and is a key", "\x1bPxyz\x1byq", {"#27", "'y'", "'q'"}},
      {"a string far longer than any reply",
       "\x1b]52;c;" + std::string(10000, 'A') + "\x07q",
       {"'q'"}},
      {"string with no end", "\x1b]11;rgb:0/0/0", {}},
      // Several keys in one read.
      {"keys around an arrow", "a\x1b[Bb", {"'a'", scan(keys::Down), "'b'"}},
      // Keys sent as a code and modifiers, by a terminal left in the kitty
      // keyboard protocol (CSI code[:shifted] [; modifiers[:event] [; text]] u)
      // or in xterm's modifyOtherKeys (CSI 27 ; modifiers ; code ~): the keys
      // as without the protocol, and nothing for a key the PC has no text for.
      {"kitty ESC, Enter, Tab, Backspace",
       "\x1b[27u\x1b[13u\x1b[9u\x1b[127u",
       {"#27", "#13", "#9", "#8"}},
      {"kitty Shift-Tab and the keypad's Enter",
       "\x1b[9;2u\x1b[57414u",
       {scan(keys::BackTab), "#13"}},
      {"kitty letters and SPACE, every key as a code",
       "\x1b[121u\x1b[121;2u\x1b[110:78;2u\x1b[32u",
       {"'y'", "'Y'", "'N'", "' '"}},
      {"kitty key releases are no keys, repeats are", "\x1b[121;1:3u\x1b[121;1:2u", {"'y'"}},
      {"kitty Ctrl-C, Ctrl-Z, Ctrl-\\", "\x1b[99;5u\x1b[122;5u\x1b[92;5u", {"#3", "#26", "#28"}},
      {"kitty Ctrl-SPACE is the PC's Ctrl-2", "\x1b[32;5u", {scan(keys::CtrlTwo)}},
      {"kitty Caps Lock and Num Lock change nothing", "\x1b[121;65u\x1b[121;129u", {"'y'", "'y'"}},
      {"kitty associated text", "\x1b[121;1;121u", {"'y'"}},
      {"kitty Alt-y, Super-y: no key", "\x1b[121;3u\x1b[121;9u", {}},
      {"kitty Shift with a key of the keyboard's own shifting", "\x1b[49;2u", {}},
      {"kitty Shift-1 as the terminal says it", "\x1b[49:33;2u", {"'!'"}},
      {"kitty a functional key of its own", "\x1b[57376u", {}},
      {"kitty a letter beyond ASCII", "\x1b[233u", {"#130"}},
      {"kitty's reply to a flags query is no key", "\x1b[?1u", {}},
      {"modifyOtherKeys Ctrl-C and Shift-Y", "\x1b[27;5;99~\x1b[27;2;89~", {"#3", "'Y'"}},
      {"modifyOtherKeys ESC and Enter", "\x1b[27;1;27~\x1b[27;5;13~", {"#27", "#13"}},
      // Mouse reports: SGR 1006.
      {"SGR left press", "\x1b[<0;10;5M", {"press0@10,5"}},
      {"SGR left release", "\x1b[<0;10;5m", {"release0@10,5"}},
      {"SGR right press", "\x1b[<2;1;1M", {"press2@1,1"}},
      {"SGR middle press with ctrl", "\x1b[<17;4;4M", {"press1@4,4"}},
      {"SGR drag", "\x1b[<32;11;5M", {"motion0@11,5"}},
      {"SGR motion no button", "\x1b[<35;12;6M", {"motion-1@12,6"}},
      {"SGR wheel", "\x1b[<64;3;4M\x1b[<65;3;4M", {"wheel3@3,4", "wheel4@3,4"}},
      {"SGR beyond X10 range", "\x1b[<0;300;200M", {"press0@300,200"}},
      {"SGR missing field", "\x1b[<0;10Mq", {"'q'"}},
      {"SGR extra buttons ignored", "\x1b[<128;1;1Mq", {"'q'"}},
      // Mouse reports: X10.
      {"X10 press", x10(0, 10, 5), {"press0@10,5"}},
      {"X10 release", x10(3, 10, 5), {"release-1@10,5"}},
      {"X10 drag", x10(32, 7, 8), {"motion0@7,8"}},
      {"X10 wheel", x10(64, 2, 2), {"wheel3@2,2"}},
      {"X10 far column", x10(0, 223, 1), {"press0@223,1"}},
      {"X10 report bytes look like letters",
       x10(0, 'A' - 32, 'B' - 32) + "z",
       {"press0@33,34", "'z'"}},
      {"mouse between keys", "a\x1b[<0;1;1Mb", {"'a'", "press0@1,1", "'b'"}},
      // UTF-8 input gives the CP437 character, or nothing.
      {"e acute", "\xc3\xa9", {"#130"}},
      {"u umlaut", "\xc3\xbc", {"#129"}},
      {"one half", "\xc2\xbd", {"#171"}},
      {"no-break space", "\xc2\xa0", {"#255"}},
      {"box drawing", "\xe2\x95\x94", {"#201"}},
      {"cursor mark glyph is not a control key", "\xe2\x96\xbaq", {"'q'"}},
      {"note glyph is not enter", "\xe2\x99\xaaq", {"'q'"}},
      {"euro sign has no code", "\xe2\x82\xacq", {"'q'"}},
      {"emoji has no code", "\xf0\x9f\x98\x80q", {"'q'"}},
      {"stray continuation byte", "\x80q", {"'q'"}},
      {"invalid lead byte", "\xffq", {"'q'"}},
      {"overlong encoding", "\xc0\xafq", {"'q'"}},
      {"surrogate", "\xed\xa0\x80q", {"'q'"}},
      {"lead byte then ASCII", "\xc3q", {"'q'"}},
  };
  return table;
}

TEST(KeyDecoder, DecodesTheTable) {
  for (const Case& c : cases()) {
    EXPECT_EQ(join(decodeAtOnce(c.bytes)), join(c.expected))
        << c.name << ": bytes " << visible(c.bytes);
  }
}

// Never assume one read is one key: the same bytes split into single-byte
// reads decode the same.
TEST(KeyDecoder, DecodesTheTableByteByByte) {
  for (const Case& c : cases()) {
    EXPECT_EQ(join(decodeByteByByte(c.bytes)), join(c.expected))
        << c.name << ": bytes " << visible(c.bytes);
  }
}

// Input as a timeline: bytes arrive while the program waits (arrive) or a
// look finds nothing (advance), and the events available after each step.
struct Step {
  double at;
  std::string bytes;  // empty: only time passes
  std::vector<std::string> expected;
};

struct TimedCase {
  const char* name;
  std::vector<Step> steps;
};

TEST(KeyDecoder, HonoursItsTimeouts) {
  const std::vector<TimedCase> table = {
      {"lone ESC waits 40 ms",
       {{0.0, "\x1b", {}}, {0.039, "", {}}, {0.040, "", {"#27"}}, {1.0, "", {}}}},
      {"ESC completed within the wait is an arrow",
       {{0.0, "\x1b", {}}, {0.030, "[A", {scan(keys::Up)}}, {1.0, "", {}}}},
      {"a begun sequence waits longer",
       {{0.0, "\x1b[", {}}, {0.3, "", {}}, {0.45, "1;5", {}}, {0.9, "A", {scan(keys::CtrlUp)}}}},
      {"SS3 split after ESC O", {{0.0, "\x1bO", {}}, {0.2, "", {}}, {0.4, "P", {scan(keys::F1)}}}},
      {"begun sequence given up after 500 ms of quiet",
       {{0.0, "\x1b[1;", {}}, {0.499, "", {}}, {0.5, "", {}}, {0.6, "x", {"'x'"}}}},
      {"a key after the ESC wait ran out keeps the ESC",
       {{0.0, "\x1b", {}}, {0.050, "x", {"#27", "'x'"}}}},
      {"a key within the ESC wait is ESC and the key",
       {{0.0, "\x1b", {}}, {0.010, "x", {"#27", "'x'"}}}},
      {"ESC ESC: the first at once, the second after the wait",
       {{0.0, "\x1b\x1b", {"#27"}}, {0.041, "", {"#27"}}}},
      {"UTF-8 split across reads", {{0.0, "\xc3", {}}, {0.2, "\xa9", {"#130"}}}},
      {"unfinished UTF-8 dropped", {{0.0, "\xe2\x95", {}}, {0.6, "", {}}, {0.7, "a", {"'a'"}}}},
      {"overlong sequence dropped to its end across reads",
       {{0.0, "\x1b[" + std::string(40, '1'), {}}, {0.1, "1;5A", {}}, {0.2, "b", {"'b'"}}}},
      {"overlong SS3 sequence dropped to its end across reads",
       {{0.0, "\x1bO" + std::string(40, '1'), {}}, {0.1, "1E", {}}, {0.2, "b", {"'b'"}}}},
      {"CAN ends the skipping of an overlong sequence",
       {{0.0, "\x1b[" + std::string(40, '1'), {}}, {0.1, "\x18q", {"'q'"}}}},
      {"overlong sequence that never ends stops being skipped",
       {{0.0, "\x1b[" + std::string(40, '1'), {}}, {0.6, "", {}}, {0.7, "1", {"'1'"}}}},
      {"CR then LF at once is one enter",
       {{0.0, "\r", {"#13"}}, {0.001, "\n", {}}, {0.002, "\n", {"#13"}}}},
      {"CR NUL is one enter", {{0.0, std::string("\r\0", 2), {"#13"}}}},
      {"CR, then later LF, is two enters", {{0.0, "\r", {"#13"}}, {0.2, "\n", {"#13"}}}},
      {"string split across reads",
       {{0.0, "\x1b", {}},
        {0.01, "]11;rgb:0", {}},
        {0.02, "/0/0\x1b", {}},
        {0.03, "\\g", {"'g'"}}}},
      {"ST split after its ESC in UTF-8",
       {{0.0, "\x1bP>|xterm\xc2", {}}, {0.01, "\x9cg", {"'g'"}}}},
      {"a string given up after 500 ms of quiet",
       {{0.0, "\x1b]11;rgb", {}}, {0.499, "", {}}, {0.5, "", {}}, {0.6, "g", {"'g'"}}}},
      {"a string given up with its last ESC",
       {{0.0, "\x1b]11;rgb\x1b", {}}, {0.5, "", {}}, {0.6, "\\g", {"'\\'", "'g'"}}}},
      {"mouse report split in the middle",
       {{0.0, "\x1b[<0;1", {}}, {0.1, "2;7", {}}, {0.2, "M", {"press0@12,7"}}}},
  };
  for (const TimedCase& c : table) {
    KeyDecoder decoder;
    for (const Step& step : c.steps) {
      if (step.bytes.empty()) {
        decoder.advance(step.at);
      } else {
        arrive(decoder, step.bytes, step.at);
      }
      EXPECT_EQ(join(drain(decoder)), join(step.expected))
          << c.name << ": after t=" << step.at << " bytes " << visible(step.bytes);
    }
  }
}

// A program busy past a hold's time finds the rest of the sequence already
// waiting when it next reads: the hold takes it. Time gives a hold up only
// at a look that finds nothing (feedWaiting of no bytes), such as the look
// that ends the wait before bytes that arrive after it (arrive).
TEST(KeyDecoder, TakesBytesAlreadyWaitingBeforeAHoldRunsOut) {
  enum class How { Arrived, FoundWaiting };
  struct Look {
    double at;
    How how;
    std::string bytes;  // FoundWaiting with none: the terminal had nothing
    std::vector<std::string> expected;
  };
  struct WaitingCase {
    const char* name;
    std::vector<Look> looks;
  };
  constexpr How arrived = How::Arrived;
  constexpr How waiting = How::FoundWaiting;
  const std::vector<WaitingCase> table = {
      {"an arrow's rest waiting behind its ESC",
       {{0.0, arrived, "\x1b", {}}, {0.2, waiting, "[B", {scan(keys::Down)}}}},
      {"a begun sequence's rest, long after its wait",
       {{0.0, arrived, "\x1b[1;", {}}, {0.9, waiting, "5A", {scan(keys::CtrlUp)}}}},
      {"a mouse report cut by a read",
       {{0.0, arrived, "\x1b[<0;3", {}}, {0.7, waiting, "0;7M", {"press0@30,7"}}}},
      {"a UTF-8 character's last byte",
       {{0.0, arrived, "\xc3", {}}, {0.8, waiting, "\xa9", {"#130"}}}},
      {"a letter waiting behind an ESC is ESC and the letter",
       {{0.0, arrived, "\x1b", {}}, {0.3, waiting, "y", {"#27", "'y'"}}}},
      {"a string's end waiting behind it, long after",
       {{0.0, arrived, "\x1b]11;rgb:0/0", {}}, {0.9, waiting, "/0\x1b\\g", {"'g'"}}}},
      {"the wait counts again from the bytes found",
       {{0.0, arrived, "\x1b", {}},
        {0.5, waiting, "\x1b", {"#27"}},
        {0.539, waiting, "", {}},
        {0.540, waiting, "", {"#27"}}}},
      // The holds that must still run out.
      {"a look that finds nothing after 40 ms gives the ESC",
       {{0.0, arrived, "\x1b", {}},
        {0.040, waiting, "", {"#27"}},
        {0.1, waiting, "[B", {"'['", "'B'"}}}},
      {"a look that finds nothing sooner keeps it",
       {{0.0, arrived, "\x1b", {}},
        {0.039, waiting, "", {}},
        {0.1, waiting, "[B", {scan(keys::Down)}}}},
      {"a begun sequence given up at a quiet look after 500 ms",
       {{0.0, arrived, "\x1b[1;", {}}, {0.5, waiting, "", {}}, {0.6, waiting, "x", {"'x'"}}}},
      {"bytes that arrived after the wait find it run out",
       {{0.0, arrived, "\x1b", {}}, {0.050, arrived, "[B", {"#27", "'['", "'B'"}}}},
  };
  for (const WaitingCase& c : table) {
    KeyDecoder decoder;
    for (const Look& look : c.looks) {
      if (look.how == How::Arrived) {
        arrive(decoder, look.bytes, look.at);
      } else {
        decoder.feedWaiting(look.bytes, look.at);
      }
      EXPECT_EQ(join(drain(decoder)), join(look.expected))
          << c.name << ": at t=" << look.at << (look.how == How::Arrived ? " arrived " : " found ")
          << visible(look.bytes);
    }
  }
}

TEST(KeyDecoder, SaysWhenItHoldsBytesAndUntilWhen) {
  KeyDecoder decoder;
  EXPECT_FALSE(decoder.holding());
  arrive(decoder, "\x1b", 2.0);
  EXPECT_TRUE(decoder.holding());
  EXPECT_DOUBLE_EQ(decoder.holdDeadline(), 2.0 + KeyDecoder::loneEscapeSeconds);
  arrive(decoder, "[", 2.01);
  EXPECT_TRUE(decoder.holding());
  EXPECT_DOUBLE_EQ(decoder.holdDeadline(), 2.01 + KeyDecoder::sequenceSeconds);
  arrive(decoder, "B", 2.02);
  EXPECT_FALSE(decoder.holding());
  EXPECT_EQ(join(drain(decoder)), "[" + scan(keys::Down) + "]");
}

// The console waits for input no longer than holdDeadline while the decoder
// holds, and without a limit otherwise. So whatever would take the next
// byte as its own must count as held, and a look at its deadline that finds
// nothing ends it: the key typed after the quiet acts. A reply cut off
// before its final byte leaves such a sequence behind.
TEST(KeyDecoder, HoldsWhatWouldTakeTheNextKeyUntilItsDeadline) {
  const std::string overlong = "\x1b[" + std::string(40, '1');
  const struct {
    const char* name;
    std::vector<std::string> reads;  // a millisecond apart
  } table[] = {
      {"an overlong sequence in one read", {overlong}},
      {"an overlong sequence, then more of it", {overlong, "2;3"}},
      {"a 37-byte reply cut before its final byte", {"\x1b[?" + std::string(34, '6')}},
      {"an overlong SS3 sequence", {"\x1bO" + std::string(40, '1')}},
      {"a begun sequence", {"\x1b[1;"}},
      {"a control string", {"\x1b]11;rgb:0/0"}},
  };
  for (const auto& c : table) {
    KeyDecoder decoder;
    double at = 0.0;
    for (const std::string& bytes : c.reads) {
      arrive(decoder, bytes, at);
      at += 0.001;
    }
    const double lastAt = at - 0.001;
    ASSERT_TRUE(decoder.holding()) << c.name;
    EXPECT_DOUBLE_EQ(decoder.holdDeadline(), lastAt + KeyDecoder::sequenceSeconds) << c.name;
    decoder.advance(decoder.holdDeadline() - 0.001);
    EXPECT_TRUE(decoder.holding()) << c.name << ": given up before its deadline";
    decoder.feedWaiting("", decoder.holdDeadline());
    EXPECT_FALSE(decoder.holding()) << c.name << ": still held after its deadline";
    arrive(decoder, "g", lastAt + 30.0);
    EXPECT_EQ(join(drain(decoder)), "['g']") << c.name;
  }
}

// A control character the terminal sent as a code never reached the
// terminal driver, which raises the signals of Ctrl-C, Ctrl-\\ and Ctrl-Z:
// the event says so. The same character as a byte came past the driver.
TEST(KeyDecoder, MarksControlCharactersSentAsCodes) {
  const struct {
    const char* bytes;
    bool coded;
  } table[] = {
      {"\x1b[99;5u", true}, {"\x1b[27;5;99~", true}, {"\x1b[122;5u", true},
      {"\x03", false},      {"\x1b[121u", false},    {"\x1b[27u", false},
  };
  for (const auto& c : table) {
    KeyDecoder decoder;
    decoder.feedWaiting(c.bytes, 0.0);
    decoder.advance(1.0);
    const auto event = decoder.next();
    ASSERT_TRUE(event && event->key) << visible(c.bytes);
    EXPECT_EQ(event->controlSentCoded, c.coded) << visible(c.bytes);
  }
}

TEST(KeyDecoder, ReturnsEachKeyOnce) {
  KeyDecoder decoder;
  decoder.feedWaiting("\x1b[D", 0.0);
  EXPECT_EQ(join(drain(decoder)), "[" + scan(keys::Left) + "]");
  EXPECT_FALSE(decoder.next().has_value());
  decoder.advance(5.0);
  EXPECT_FALSE(decoder.next().has_value());
}

// ---------------------------------------------------------------------------
// What real terminals send, from their terminfo descriptions.

// The bytes of a terminfo string as infocmp writes it (\E, ^X, \ooo, ...).
std::string unescapeTerminfo(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '^' && i + 1 < s.size()) {
      const char n = s[++i];
      out += n == '?' ? '\x7f' : static_cast<char>(n & 0x1f);
    } else if (c == '\\' && i + 1 < s.size()) {
      const char n = s[++i];
      switch (n) {
        case 'E':
        case 'e':
          out += '\x1b';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 's':
          out += ' ';
          break;
        default:
          if (n >= '0' && n <= '7') {
            int value = n - '0';
            for (int k = 0; k < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++k) {
              value = value * 8 + (s[++i] - '0');
            }
            out += value == 0 ? '\x80' : static_cast<char>(value);
          } else {
            out += n;  // \\ \^ \, \:
          }
      }
    } else {
      out += c;
    }
  }
  return out;
}

// name=value pairs of a terminal's string capabilities; empty when the
// terminal is not in the database or infocmp is missing.
std::vector<std::pair<std::string, std::string>> terminfoStrings(const std::string& terminal) {
  std::vector<std::pair<std::string, std::string>> out;
  const std::string command = "infocmp -1 -x " + terminal + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string_view entry(line);
    while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t'))
      entry.remove_prefix(1);
    while (!entry.empty() && (entry.back() == '\n' || entry.back() == ',')) entry.remove_suffix(1);
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos || entry.starts_with("#")) continue;
    out.emplace_back(std::string(entry.substr(0, equals)),
                     unescapeTerminfo(entry.substr(equals + 1)));
  }
  return out;
}

TEST(KeyDecoder, DecodesTheKeysOfRealTerminalDescriptions) {
  struct Capability {
    std::string name;
    std::string expected;
  };
  // Only capabilities that name a key the decoder reads. Not kind and kri:
  // they are scrolling commands, which descriptions bind to different keys
  // (xterm's are Shift-Down and Shift-Up; ncurses 6.5's rxvt has rxvt's
  // Shift-Up and Shift-Down). Not kf13 and up: xterm's kf13 is Shift-F1,
  // rxvt's Shift-F3. Not the forms with two modifiers, which the PC keys
  // have no code for.
  std::vector<Capability> capabilities = {
      {"kf1", scan(keys::F1)},       {"kf2", scan(keys::F1 + 1)}, {"kf3", scan(keys::F1 + 2)},
      {"kf4", scan(keys::F1 + 3)},   {"kf5", scan(keys::F1 + 4)}, {"kf6", scan(keys::F1 + 5)},
      {"kf7", scan(keys::F1 + 6)},   {"kf8", scan(keys::F1 + 7)}, {"kf9", scan(keys::F1 + 8)},
      {"kf10", scan(keys::F10)},     {"kf11", scan(keys::F11)},   {"kf12", scan(keys::F12)},
      {"kcbt", scan(keys::BackTab)},
  };
  // The editing keys: the key alone by its own name, and with Shift, Ctrl
  // and Alt by ncurses' names for the modified forms (kLFT, kLFT5, kLFT3).
  // Shift leaves an editing key as it is, as on the PC.
  struct EditingKey {
    const char* name;
    const char* modifiedName;
    keys::ScanCode plain, ctrl, alt;
  };
  const EditingKey editingKeys[] = {
      {"kcuu1", "UP", keys::Up, keys::CtrlUp, keys::AltUp},
      {"kcud1", "DN", keys::Down, keys::CtrlDown, keys::AltDown},
      {"kcub1", "LFT", keys::Left, keys::CtrlLeft, keys::AltLeft},
      {"kcuf1", "RIT", keys::Right, keys::CtrlRight, keys::AltRight},
      {"khome", "HOM", keys::Home, keys::CtrlHome, keys::AltHome},
      {"kend", "END", keys::End, keys::CtrlEnd, keys::AltEnd},
      {"kpp", "PRV", keys::PageUp, keys::CtrlPageUp, keys::AltPageUp},
      {"knp", "NXT", keys::PageDown, keys::CtrlPageDown, keys::AltPageDown},
      {"kich1", "IC", keys::Insert, keys::CtrlInsert, keys::AltInsert},
      {"kdch1", "DC", keys::Delete, keys::CtrlDelete, keys::AltDelete},
  };
  for (const EditingKey& key : editingKeys) {
    const std::string modified = std::string("k") + key.modifiedName;
    capabilities.push_back({key.name, scan(key.plain)});
    capabilities.push_back({modified, scan(key.plain)});
    capabilities.push_back({modified + "5", scan(key.ctrl)});
    capabilities.push_back({modified + "3", scan(key.alt)});
  }
  const std::vector<std::string> terminals = {"xterm", "xterm-256color", "screen", "tmux-256color",
                                              "linux", "rxvt-unicode",   "vt220",  "rxvt"};
  int terminalsFound = 0;
  for (const std::string& terminal : terminals) {
    const auto strings = terminfoStrings(terminal);
    if (strings.empty()) continue;
    ++terminalsFound;
    for (const Capability& capability : capabilities) {
      for (const auto& [name, value] : strings) {
        if (name != capability.name) continue;
        EXPECT_EQ(join(decodeAtOnce(value)), "[" + capability.expected + "]")
            << terminal << " " << name << " sends " << visible(value);
      }
    }
  }
  if (terminalsFound == 0) GTEST_SKIP() << "no terminfo descriptions (infocmp missing?)";
}

}  // namespace
}  // namespace console
