// PROVISIONAL renderer: repaints every cell. Being replaced by the diffing one.
#include "console/render.h"

namespace console {

std::string renderFrame(const Screen* last, const Screen& next, const RenderSettings&) {
  if (last && *last == next) return {};
  std::string out = "\x1b[H";
  for (int row = 1; row <= screenRows; ++row) {
    out += "\x1b[" + std::to_string(row) + ";1H";
    for (int column = 1; column <= screenColumns; ++column) {
      const unsigned char c = next.at(row, column).character;
      out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
    }
  }
  return out;
}

}  // namespace console
