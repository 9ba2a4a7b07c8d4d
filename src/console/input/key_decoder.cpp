// The key decoder: the escape sequences terminals send, in one table for each
// form of sequence (CSI final, SS3 final, CSI number ~, the Linux console's
// CSI [ letter), with the PC scan codes of
// console/input/keys.h, and a parser that takes the held bytes and says, for the
// first of them, one of:
// a complete event, complete but nothing to report (swallowed), or partial
// (more bytes needed). Sequences covered: xterm's normal and application
// cursor forms (CSI and SS3), its modifier forms (ESC [ 1 ; 5 A, ESC [ 5 ; 5 ~),
// the VT220 editing keys, the Linux console's function keys (ESC [ [ A) and
// rxvt's own forms (ESC [ 2 ^, ESC [ a, ESC O a), keys sent as their code
// (the kitty keyboard protocol's CSI code ; modifiers u, xterm's
// modifyOtherKeys CSI 27 ; modifiers ; code ~), plus SGR 1006 and X10
// mouse reports; control strings are dropped to their end.
#include "console/input/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/input/keys.h"
#include "console/text/cp437.h"
#include "console/text/text.h"

namespace console {

namespace {

using keys::escape;

enum class SpecialKey {
  Up,
  Down,
  Right,
  Left,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Begin,
  BackTab,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};

// The PC scan codes of a key alone and with Shift, Ctrl or Alt; 0 where the
// PC keyboard gives no code. Shift leaves the grey editing keys unchanged,
// as on the PC.
struct ScanCodes {
  int plain, shift, ctrl, alt;
};

// In the order of SpecialKey, up to BackTab; the function keys follow it.
constexpr std::array<ScanCodes, 12> editingKeyCodes = {{
    {keys::Up, keys::Up, keys::CtrlUp, keys::AltUp},
    {keys::Down, keys::Down, keys::CtrlDown, keys::AltDown},
    {keys::Right, keys::Right, keys::CtrlRight, keys::AltRight},
    {keys::Left, keys::Left, keys::CtrlLeft, keys::AltLeft},
    {keys::Home, keys::Home, keys::CtrlHome, keys::AltHome},
    {keys::End, keys::End, keys::CtrlEnd, keys::AltEnd},
    {keys::PageUp, keys::PageUp, keys::CtrlPageUp, keys::AltPageUp},
    {keys::PageDown, keys::PageDown, keys::CtrlPageDown, keys::AltPageDown},
    {keys::Insert, keys::Insert, keys::CtrlInsert, keys::AltInsert},
    {keys::Delete, keys::Delete, keys::CtrlDelete, keys::AltDelete},
    {0, 0, keys::CtrlBegin, 0},
    {keys::BackTab, keys::BackTab, 0, 0},
}};
static_assert(editingKeyCodes.size() == static_cast<std::size_t>(SpecialKey::F1));

constexpr ScanCodes scanCodesOf(SpecialKey key) {
  if (key < SpecialKey::F1) return editingKeyCodes[static_cast<std::size_t>(key)];
  if (key == SpecialKey::F11) return {keys::F11, keys::ShiftF11, keys::CtrlF11, keys::AltF11};
  if (key == SpecialKey::F12) return {keys::F12, keys::ShiftF12, keys::CtrlF12, keys::AltF12};
  const int n = static_cast<int>(key) - static_cast<int>(SpecialKey::F1);
  return {keys::F1 + n, keys::ShiftF1 + n, keys::CtrlF1 + n, keys::AltF1 + n};
}

// Modifier bits as xterm encodes them (parameter = 1 + bits).
constexpr unsigned shiftBit = 1;
constexpr unsigned altBit = 2;
constexpr unsigned ctrlBit = 4;
constexpr unsigned metaBit = 8;

struct FinalKey {
  char final;
  SpecialKey key;
  unsigned modifiers;
};
struct NumberKey {
  int number;
  SpecialKey key;
  unsigned modifiers = 0;
};

// CSI <final> and CSI 1 ; <modifier> <final>.
constexpr std::array csiFinalKeys = {
    FinalKey{'A', SpecialKey::Up, 0},
    FinalKey{'B', SpecialKey::Down, 0},
    FinalKey{'C', SpecialKey::Right, 0},
    FinalKey{'D', SpecialKey::Left, 0},
    FinalKey{'H', SpecialKey::Home, 0},
    FinalKey{'F', SpecialKey::End, 0},
    FinalKey{'E', SpecialKey::Begin, 0},
    FinalKey{'G', SpecialKey::Begin, 0},
    FinalKey{'P', SpecialKey::F1, 0},
    FinalKey{'Q', SpecialKey::F2, 0},
    FinalKey{'R', SpecialKey::F3, 0},
    FinalKey{'S', SpecialKey::F4, 0},
    FinalKey{'Z', SpecialKey::BackTab, 0},
    // rxvt: Shift with the arrows.
    FinalKey{'a', SpecialKey::Up, shiftBit},
    FinalKey{'b', SpecialKey::Down, shiftBit},
    FinalKey{'c', SpecialKey::Right, shiftBit},
    FinalKey{'d', SpecialKey::Left, shiftBit},
};

// SS3 <final>: application cursor keys, F1-F4, and rxvt's Ctrl with the arrows.
constexpr std::array ss3FinalKeys = {
    FinalKey{'A', SpecialKey::Up, 0},         FinalKey{'B', SpecialKey::Down, 0},
    FinalKey{'C', SpecialKey::Right, 0},      FinalKey{'D', SpecialKey::Left, 0},
    FinalKey{'H', SpecialKey::Home, 0},       FinalKey{'F', SpecialKey::End, 0},
    FinalKey{'E', SpecialKey::Begin, 0},      FinalKey{'P', SpecialKey::F1, 0},
    FinalKey{'Q', SpecialKey::F2, 0},         FinalKey{'R', SpecialKey::F3, 0},
    FinalKey{'S', SpecialKey::F4, 0},         FinalKey{'a', SpecialKey::Up, ctrlBit},
    FinalKey{'b', SpecialKey::Down, ctrlBit}, FinalKey{'c', SpecialKey::Right, ctrlBit},
    FinalKey{'d', SpecialKey::Left, ctrlBit},
};

// SS3 keypad keys in application keypad mode give their characters.
constexpr std::string_view ss3KeypadFinals = "jklmnopqrstuvwxyXM";
constexpr std::string_view ss3KeypadCharacters = "*+,-./0123456789=\r";

// CSI <number> ~ (VT220, xterm, Linux console, rxvt).
constexpr std::array tildeKeys = {
    NumberKey{1, SpecialKey::Home},
    NumberKey{2, SpecialKey::Insert},
    NumberKey{3, SpecialKey::Delete},
    NumberKey{4, SpecialKey::End},
    NumberKey{5, SpecialKey::PageUp},
    NumberKey{6, SpecialKey::PageDown},
    NumberKey{7, SpecialKey::Home},
    NumberKey{8, SpecialKey::End},
    NumberKey{11, SpecialKey::F1},
    NumberKey{12, SpecialKey::F2},
    NumberKey{13, SpecialKey::F3},
    NumberKey{14, SpecialKey::F4},
    NumberKey{15, SpecialKey::F5},
    NumberKey{17, SpecialKey::F6},
    NumberKey{18, SpecialKey::F7},
    NumberKey{19, SpecialKey::F8},
    NumberKey{20, SpecialKey::F9},
    NumberKey{21, SpecialKey::F10},
    NumberKey{23, SpecialKey::F11},
    NumberKey{24, SpecialKey::F12},
    // rxvt and the Linux console number Shift-F3 to Shift-F10 on from 25
    // (their Shift-F1 and Shift-F2 are the same as F11 and F12).
    NumberKey{25, SpecialKey::F3, shiftBit},
    NumberKey{26, SpecialKey::F4, shiftBit},
    NumberKey{28, SpecialKey::F5, shiftBit},
    NumberKey{29, SpecialKey::F6, shiftBit},
    NumberKey{31, SpecialKey::F7, shiftBit},
    NumberKey{32, SpecialKey::F8, shiftBit},
    NumberKey{33, SpecialKey::F9, shiftBit},
    NumberKey{34, SpecialKey::F10, shiftBit},
};

// The Linux console's CSI [ A to CSI [ E.
constexpr std::array linuxConsoleKeys = {
    FinalKey{'A', SpecialKey::F1, 0}, FinalKey{'B', SpecialKey::F2, 0},
    FinalKey{'C', SpecialKey::F3, 0}, FinalKey{'D', SpecialKey::F4, 0},
    FinalKey{'E', SpecialKey::F5, 0},
};

// A sequence whose parameters run longer than this is not one a terminal
// sends for a key; it is dropped up to its final byte.
constexpr std::size_t longestSequence = 32;

Text scanCodeKey(int code) {
  return keys::special(static_cast<std::uint8_t>(code));
}

std::optional<Text> specialKeyText(SpecialKey key, unsigned modifiers) {
  if (modifiers & metaBit) modifiers |= altBit;
  const ScanCodes codes = scanCodesOf(key);
  const int code = (modifiers & ctrlBit)    ? codes.ctrl
                   : (modifiers & altBit)   ? codes.alt
                   : (modifiers & shiftBit) ? codes.shift
                                            : codes.plain;
  if (code == 0) return std::nullopt;
  return scanCodeKey(code);
}

// xterm's modifier parameter (2 = Shift, 5 = Ctrl, ...) as bits.
unsigned modifierBits(int parameter) {
  return parameter > 1 ? static_cast<unsigned>(parameter - 1) : 0U;
}

bool isParameterByte(unsigned char b) {
  return b >= 0x30 && b <= 0x3F;
}
bool isIntermediateByte(unsigned char b) {
  return b >= 0x20 && b <= 0x2F;
}
bool isFinalByte(unsigned char b) {
  return b >= 0x40 && b <= 0x7E;
}
// CAN and SUB cancel a control sequence under way.
bool cancelsSequence(unsigned char b) {
  return b == 0x18 || b == 0x1A;
}

struct Step {
  enum class Kind { Event, Nothing, Partial, StartSkip, StartString };
  Kind kind = Kind::Nothing;
  std::size_t length = 0;  // bytes consumed (Event, Nothing, StartSkip, StartString)
  InputEvent event;
  bool loneEscape = false;  // Partial: only an ESC is held
  bool bellEnds = false;    // StartString: an OSC, which BEL may end too
};

Step keyStep(std::size_t length, std::optional<Text> key) {
  Step step;
  step.length = length;
  if (key) {
    step.kind = Step::Kind::Event;
    step.event.key = std::move(key);
  }
  return step;
}

Step mouseStep(std::size_t length, std::optional<MouseEvent> mouse) {
  Step step;
  step.length = length;
  if (mouse) {
    step.kind = Step::Kind::Event;
    step.event.mouse = mouse;
  }
  return step;
}

// A control string begins: everything up to its terminator goes.
Step startString(std::size_t length, bool bellEnds) {
  Step step;
  step.kind = Step::Kind::StartString;
  step.length = length;
  step.bellEnds = bellEnds;
  return step;
}

Step partial() {
  Step step;
  step.kind = Step::Kind::Partial;
  return step;
}

// More bytes held than any key sends, and no end yet: drop them and skip the
// rest of the sequence as it comes.
Step startSkip(std::size_t length) {
  Step step;
  step.kind = Step::Kind::StartSkip;
  step.length = length;
  return step;
}

// A mouse report's button code (xterm's Cb without the offset of 32).
std::optional<MouseEvent> mouseFromCode(int code, int column, int row, bool sgrRelease) {
  MouseEvent event;
  event.column = column < 1 ? 1 : column;
  event.row = row < 1 ? 1 : row;
  const int base = code & 3;
  if (code & 128) return std::nullopt;  // buttons 8-11: nothing the game knows
  if (code & 64) {
    if (base > 1) return std::nullopt;  // sideways scrolling
    event.action = MouseEvent::Action::Wheel;
    event.button = 3 + base;
    return event;
  }
  if (code & 32) {
    event.action = MouseEvent::Action::Motion;
    event.button = base == 3 ? -1 : base;
    return event;
  }
  if (sgrRelease) {
    event.action = MouseEvent::Action::Release;
    event.button = base == 3 ? -1 : base;
  } else if (base == 3) {
    event.action = MouseEvent::Action::Release;
    event.button = -1;
  } else {
    event.action = MouseEvent::Action::Press;
    event.button = base;
  }
  return event;
}

struct Parameters {
  char prefix = 0;  // a private marker: < = > ?
  std::vector<int> values;
};

Parameters parseParameters(std::string_view bytes) {
  Parameters parameters;
  if (!bytes.empty() &&
      (bytes[0] == '<' || bytes[0] == '=' || bytes[0] == '>' || bytes[0] == '?')) {
    parameters.prefix = bytes[0];
    bytes.remove_prefix(1);
  }
  if (bytes.empty()) return parameters;
  int value = 0;
  for (const char c : bytes) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + (c - '0');
    } else if (c == ';') {
      parameters.values.push_back(value);
      value = 0;
    } else {
      parameters.prefix = '!';  // colons and such: not a key's form
    }
  }
  parameters.values.push_back(value);
  return parameters;
}

int parameterAt(const Parameters& p, std::size_t i, int fallback) {
  return i < p.values.size() && p.values[i] != 0 ? p.values[i] : fallback;
}

// A key sent as its code and modifiers, the way a terminal sends keys in
// the kitty keyboard protocol, CSI code[:shifted[:base]] [; modifiers
// [:event] [; text]] u, or with xterm's modifyOtherKeys, CSI 27 ;
// modifiers ; code ~. A terminal another program left in either sends
// ESC, Enter, the control keys and maybe every key so.
struct CodedKey {
  int code = 0;
  int shifted = 0;         // the shifted key's code, when the terminal says it
  unsigned modifiers = 0;  // xterm's bits: shift 1, alt 2, ctrl 4, meta 8 and more
  int event = 1;           // 1 pressed, 2 repeated, 3 released
};

// The kitty form's fields, from the parameter bytes; nothing for a form
// with a private marker (a reply to a query of the protocol's flags).
std::optional<CodedKey> parseKittyKey(std::string_view bytes) {
  if (bytes.empty() || bytes[0] < '0' || bytes[0] > ';') return std::nullopt;
  std::array<std::array<int, 3>, 3> fields{};  // fields and their ':' parts
  std::size_t field = 0;
  std::size_t part = 0;
  for (const char c : bytes) {
    if (c == ';') {
      if (++field == fields.size()) break;
      part = 0;
    } else if (c == ':') {
      part = std::min(part + 1, fields[field].size() - 1);
    } else if (c >= '0' && c <= '9') {
      int& value = fields[field][part];
      if (value < 0x110000) value = value * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  CodedKey key;
  key.code = fields[0][0];
  key.shifted = fields[0][1];
  key.modifiers = modifierBits(fields[1][0]);
  key.event = fields[1][1] == 0 ? 1 : fields[1][1];
  return key;
}

// The kitty protocol's codes for the keypad's Enter and the Private Use
// Area where its functional keys without a character begin.
constexpr int kittyKeypadEnter = 57414;
constexpr int kittyFunctionalKeys = 57344;

// The key text of a coded key, as the key would be without the protocol; a
// control character typed so is marked as one the terminal driver did not
// see. Nothing for a release, or a key the PC would give no text.
std::optional<InputEvent> codedKeyEvent(const CodedKey& key) {
  constexpr unsigned lockBits = 64 | 128;  // Caps Lock and Num Lock
  const unsigned modifiers = key.modifiers & ~lockBits;
  if (key.event == 3) return std::nullopt;
  const auto keyEvent = [](Text text, bool control) {
    InputEvent event;
    event.key = std::move(text);
    event.controlSentCoded = control;
    return std::optional(event);
  };
  switch (key.code) {
    case 27:
      return keyEvent(Text(1, escape), false);
    case 13:
    case kittyKeypadEnter:
      return keyEvent(Text(1, keys::enter), false);
    case 9:
      if (modifiers & shiftBit) return keyEvent(scanCodeKey(keys::BackTab), false);
      return keyEvent(Text(1, keys::tab), false);
    case 8:
    case 127:
      return keyEvent(Text(1, keys::backspace), false);
    default:
      break;
  }
  if (key.code < ' ' || key.code >= kittyFunctionalKeys || (modifiers & ~(shiftBit | ctrlBit))) {
    return std::nullopt;  // Alt, Super and the like: no key the game reads
  }
  if (modifiers & ctrlBit) {
    // Ctrl with a letter or one of @ [ \ ] ^ _ is a control character, and
    // Ctrl with SPACE the PC's Ctrl-2, as a terminal sends them without the
    // protocol.
    if (key.code == ' ' || key.code == '@' || key.code == '2') {
      return keyEvent(scanCodeKey(keys::CtrlTwo), false);
    }
    const int upper = key.code >= 'a' && key.code <= 'z' ? key.code - 'a' + 'A' : key.code;
    if (upper < '@' || upper > '_') return std::nullopt;
    return keyEvent(Text(1, static_cast<char>(upper & 0x1F)), true);
  }
  int code = key.code;
  if (modifiers & shiftBit) {
    if (key.shifted != 0) {
      code = key.shifted;
    } else if (code >= 'a' && code <= 'z') {
      code = code - 'a' + 'A';
    } else if (code != ' ') {
      return std::nullopt;  // which character Shift gives is the keyboard's
    }
  }
  if (code < 0x80) return keyEvent(Text(1, static_cast<char>(code)), false);
  const auto cp437 = cp437FromUnicode(static_cast<char32_t>(code));
  if (!cp437) return std::nullopt;
  return keyEvent(Text(1, static_cast<char>(*cp437)), false);
}

// A complete CSI sequence: parameter bytes, intermediates, final.
std::optional<InputEvent> interpretCsi(std::string_view parameterBytes,
                                       std::string_view intermediates, char final) {
  if (final == 'u' && intermediates.empty()) {
    const auto key = parseKittyKey(parameterBytes);
    return key ? codedKeyEvent(*key) : std::nullopt;
  }
  const Parameters p = parseParameters(parameterBytes);
  if (final == '~' && intermediates.empty() && p.prefix == 0 && p.values.size() == 3 &&
      p.values[0] == 27) {
    // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~, the code the
    // character the key gives, Shift included.
    CodedKey key;
    key.code = key.shifted = p.values[2];
    key.modifiers = modifierBits(p.values[1]);
    return codedKeyEvent(key);
  }
  InputEvent event;
  if (p.prefix == '<') {
    if ((final == 'M' || final == 'm') && intermediates.empty() && p.values.size() == 3) {
      event.mouse = mouseFromCode(p.values[0], p.values[1], p.values[2], final == 'm');
      if (event.mouse) return event;
    }
    return std::nullopt;
  }
  if (p.prefix != 0) return std::nullopt;  // replies to queries, unknown private forms
  if (final == '~' || final == '^' || final == '@' || (final == '$' && intermediates.empty())) {
    if (!intermediates.empty() && final != '~') return std::nullopt;
    const int number = parameterAt(p, 0, 0);
    const unsigned modifiers = final == '~'   ? modifierBits(parameterAt(p, 1, 1))
                               : final == '^' ? ctrlBit
                               : final == '$' ? shiftBit
                                              : ctrlBit | shiftBit;
    for (const NumberKey& entry : tildeKeys) {
      if (entry.number == number) {
        event.key = specialKeyText(entry.key, entry.modifiers | modifiers);
        return event.key ? std::optional(event) : std::nullopt;
      }
    }
    return std::nullopt;
  }
  if (!intermediates.empty()) return std::nullopt;
  for (const FinalKey& entry : csiFinalKeys) {
    if (entry.final != final) continue;
    const bool lowerCase = final >= 'a' && final <= 'z';
    if (lowerCase && !p.values.empty()) return std::nullopt;
    // Only the plain form or xterm's "1 ; modifier" form.
    if (p.values.size() > 2 || (p.values.size() == 2 && p.values[0] > 1)) return std::nullopt;
    if (p.values.size() == 1 && p.values[0] > 1) return std::nullopt;
    const unsigned modifiers = entry.modifiers | modifierBits(parameterAt(p, 1, 1));
    event.key = specialKeyText(entry.key, modifiers);
    return event.key ? std::optional(event) : std::nullopt;
  }
  return std::nullopt;
}

// ESC [ ...; bytes starts with ESC [.
Step parseCsi(std::string_view bytes) {
  if (bytes.size() < 3) return partial();
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (at(2) == '[') {  // Linux console function keys
    if (bytes.size() < 4) return partial();
    if (!isFinalByte(at(3))) return keyStep(3, std::nullopt);
    for (const FinalKey& entry : linuxConsoleKeys) {
      if (entry.final == bytes[3]) return keyStep(4, specialKeyText(entry.key, 0));
    }
    return keyStep(4, std::nullopt);
  }
  if (at(2) == 'M') {  // X10 mouse: three bytes, each the value plus 32
    if (bytes.size() < 6) return partial();
    return mouseStep(6, mouseFromCode(at(3) - 32, at(4) - 32, at(5) - 32, false));
  }
  std::size_t i = 2;
  while (i < bytes.size() && isParameterByte(at(i))) ++i;
  const std::size_t parametersEnd = i;
  while (i < bytes.size() && isIntermediateByte(at(i))) {
    // rxvt ends Shift forms with '$' and no final byte (ESC [ 2 $).
    if (bytes[i] == '$' && i == parametersEnd && bytes[2] >= '0' && bytes[2] <= '9') {
      const auto event = interpretCsi(bytes.substr(2, parametersEnd - 2), {}, '$');
      return keyStep(i + 1, event ? event->key : std::nullopt);
    }
    ++i;
  }
  // Parameter or intermediate bytes out of their order make a sequence no
  // key sends; it still runs to its final byte, and goes whole, so that its
  // tail never reads as typed keys.
  const std::size_t formEnd = i;
  while (i < bytes.size() && (isParameterByte(at(i)) || isIntermediateByte(at(i)))) ++i;
  if (i == bytes.size()) {
    return i > longestSequence ? startSkip(i) : partial();
  }
  if (cancelsSequence(at(i))) return keyStep(i + 1, std::nullopt);
  // Broken off by ESC (a new sequence) or another control: that byte is read anew.
  if (!isFinalByte(at(i))) return keyStep(i, std::nullopt);
  if (i != formEnd) return keyStep(i + 1, std::nullopt);
  const auto event = interpretCsi(bytes.substr(2, parametersEnd - 2),
                                  bytes.substr(parametersEnd, i - parametersEnd), bytes[i]);
  Step step;
  step.length = i + 1;
  if (event) {
    step.kind = Step::Kind::Event;
    step.event = *event;
  }
  return step;
}

// ESC O ...; bytes starts with ESC O.
Step parseSs3(std::string_view bytes) {
  std::size_t i = 2;
  while (i < bytes.size() && isParameterByte(static_cast<unsigned char>(bytes[i]))) ++i;
  if (i == bytes.size()) {
    return i > longestSequence ? startSkip(i) : partial();
  }
  const auto final = static_cast<unsigned char>(bytes[i]);
  if (!isFinalByte(final)) return keyStep(i, std::nullopt);
  if (i > longestSequence) return keyStep(i + 1, std::nullopt);  // no key sends this
  const Parameters p = parseParameters(bytes.substr(2, i - 2));
  if (p.prefix != 0) return keyStep(i + 1, std::nullopt);
  // Some terminals put the modifier alone after SS3 (ESC O 5 A).
  const unsigned modifiers = p.values.empty() ? 0U : modifierBits(p.values.back());
  for (const FinalKey& entry : ss3FinalKeys) {
    if (entry.final == bytes[i]) {
      return keyStep(i + 1, specialKeyText(entry.key, entry.modifiers | modifiers));
    }
  }
  const std::size_t keypad = ss3KeypadFinals.find(bytes[i]);
  if (keypad != std::string_view::npos && p.values.empty()) {
    return keyStep(i + 1, Text(1, ss3KeypadCharacters[keypad]));
  }
  return keyStep(i + 1, std::nullopt);
}

// The second byte of ESC P, ESC X, ESC ], ESC ^ and ESC _, which open a
// DCS, SOS, OSC, PM and APC string; OSC is the one BEL may end.
constexpr std::string_view stringIntroducers = "PX]^_";
constexpr char oscIntroducer = ']';

Step parseEscape(std::string_view bytes) {
  if (bytes.size() == 1) {
    Step step = partial();
    step.loneEscape = true;
    return step;
  }
  const char second = bytes[1];
  if (second == '[') return parseCsi(bytes);
  if (second == 'O') return parseSs3(bytes);
  // The Linux console sends ESC Tab for Shift-Tab.
  if (second == '\t') return keyStep(2, specialKeyText(SpecialKey::BackTab, 0));
  if (stringIntroducers.find(second) != std::string_view::npos) {
    return startString(2, second == oscIntroducer);
  }
  // Any other byte starts nothing the decoder reads: the ESC is a key of its
  // own, and that byte is read anew. So ESC and a key that come in one read
  // (GNU screen holds a lone ESC until the next key) are those two keys, and
  // Alt with a letter, which terminals send as ESC and the letter, is too.
  return keyStep(1, Text(1, escape));
}

// The C1 controls that open a string, as UTF-8 brings them: DCS, SOS, OSC,
// PM and APC.
constexpr char32_t c1Osc = 0x9D;
bool opensString(char32_t c) {
  return c == 0x90 || c == 0x98 || c == c1Osc || c == 0x9E || c == 0x9F;
}

// One UTF-8 encoded character; bytes starts with a byte of 0x80 or more.
Step parseUtf8(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0FU;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07U;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return keyStep(1, std::nullopt);
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) return partial();
    const auto b = static_cast<unsigned char>(bytes[i]);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (b < min || b > max) return keyStep(i, std::nullopt);
    codePoint = (codePoint << 6) | (b & 0x3FU);
  }
  if (opensString(codePoint)) return startString(length, codePoint == c1Osc);
  const auto code = cp437FromUnicode(codePoint);
  return keyStep(length, code ? std::optional(Text(1, static_cast<char>(*code))) : std::nullopt);
}

Step parseOne(std::string_view bytes) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b == escape) return parseEscape(bytes);
  if (b >= 0x80) return parseUtf8(bytes);
  switch (b) {
    case 0x0A:
      return keyStep(1, Text(1, keys::enter));
    case 0x7F:
      return keyStep(1, Text(1, keys::backspace));
    case 0x00:
      return keyStep(1, scanCodeKey(keys::CtrlTwo));
    default:
      return keyStep(1, Text(1, static_cast<char>(b)));
  }
}

}  // namespace

void KeyDecoder::feedWaiting(std::string_view bytes, double now) {
  if (bytes.empty()) {
    advance(now);
    return;
  }
  lastArrival_ = now;
  buffer_ += bytes;
  // A byte gives one event at most: room made once, no event moved.
  events_.reserve(events_.size() + buffer_.size());
  decode(now);
}

void KeyDecoder::advance(double now) {
  if (skippingSequence_ && now - lastArrival_ >= sequenceSeconds) skippingSequence_ = false;
  if (string_ != ControlString::None && now - lastArrival_ >= sequenceSeconds) {
    // A string left unended: it goes, with the ESC or UTF-8 lead byte that
    // may have been waiting for the byte after it.
    string_ = ControlString::None;
    buffer_.clear();
  }
  decode(now);
}

std::optional<InputEvent> KeyDecoder::next() {
  if (!pending()) return std::nullopt;
  std::optional<InputEvent> event(std::move(front()));
  pop();
  return event;
}

void KeyDecoder::pop() {
  if (++head_ < events_.size()) return;
  events_.clear();
  head_ = 0;
}

bool KeyDecoder::holding() const {
  return !buffer_.empty() || string_ != ControlString::None || skippingSequence_;
}

double KeyDecoder::holdDeadline() const {
  const bool loneEscape =
      string_ == ControlString::None && buffer_.size() == 1 && buffer_[0] == escape;
  return lastArrival_ + (loneEscape ? loneEscapeSeconds : sequenceSeconds);
}

// Drops the bytes of the string under way from the front of `bytes`, up to
// and with its terminator: ST (ESC \, or C2 9C, ST in UTF-8), BEL for an
// OSC, or CAN or SUB, which cancel it. An ESC before anything but \ ends
// the string too, and is left to start what follows. Returns how many bytes
// went; the string is still under way when a last ESC or C2 waits for the
// byte that says what it is, or when the bytes ran out first.
std::size_t KeyDecoder::dropStringBytes(std::string_view bytes) {
  constexpr unsigned char bell = 0x07;
  constexpr unsigned char c1Lead = 0xC2;
  constexpr unsigned char c1St = 0x9C;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (cancelsSequence(b) || (b == bell && string_ == ControlString::Osc)) {
      string_ = ControlString::None;
      return i + 1;
    }
    if (b != static_cast<unsigned char>(escape) && b != c1Lead) continue;
    if (i + 1 == bytes.size()) return i;
    const auto after = static_cast<unsigned char>(bytes[i + 1]);
    if ((b == c1Lead && after == c1St) || (b != c1Lead && after == '\\')) {
      string_ = ControlString::None;
      return i + 2;
    }
    if (b != c1Lead) {
      string_ = ControlString::None;
      return i;
    }
  }
  return bytes.size();
}

void KeyDecoder::decode(double now) {
  std::size_t pos = 0;
  while (pos < buffer_.size()) {
    if (string_ != ControlString::None) {
      pos += dropStringBytes(std::string_view(buffer_).substr(pos));
      if (string_ != ControlString::None) break;
      continue;
    }
    if (skippingSequence_) {
      const auto b = static_cast<unsigned char>(buffer_[pos]);
      if (isParameterByte(b) || isIntermediateByte(b)) {
        ++pos;
        continue;
      }
      skippingSequence_ = false;
      if (isFinalByte(b) || cancelsSequence(b)) ++pos;
      continue;
    }
    // The commonest input, and all of a pasted text but its line ends: a
    // printable character is a key of its own.
    if (const auto b = static_cast<unsigned char>(buffer_[pos]); b >= ' ' && b < 0x7F) {
      events_.emplace_back().key.emplace(1, static_cast<char>(b));
      carriageReturnAt_ = -1.0;
      ++pos;
      continue;
    }
    const std::string_view rest = std::string_view(buffer_).substr(pos);
    Step step = parseOne(rest);
    if (step.kind == Step::Kind::Partial) {
      if (now < holdDeadline()) break;
      if (step.loneEscape) events_.push_back(InputEvent{Text(1, escape), std::nullopt});
      pos = buffer_.size();
      break;
    }
    // A terminal in newline mode, or telnet, sends Enter as CR LF or CR NUL:
    // the second byte, when it follows at once, is part of the same key.
    const bool secondHalfOfEnter = (rest[0] == '\n' || rest[0] == '\0') &&
                                   carriageReturnAt_ >= 0.0 &&
                                   now - carriageReturnAt_ < enterPairSeconds;
    carriageReturnAt_ = rest[0] == '\r' ? now : -1.0;
    if (step.kind == Step::Kind::StartSkip) skippingSequence_ = true;
    if (step.kind == Step::Kind::StartString) {
      string_ = step.bellEnds ? ControlString::Osc : ControlString::Other;
    }
    if (step.kind == Step::Kind::Event && !secondHalfOfEnter) {
      events_.push_back(std::move(step.event));
    }
    pos += step.length;
  }
  buffer_.erase(0, pos);
}

}  // namespace console
