// Text written a row at a time: each line through printLine, from the text
// cursor on, so that the next line starts at column 1 of the row below.
#pragma once

#include <span>
#include <string_view>

#include "console/console.h"

namespace screens {

inline void printLines(console::Console& con, std::span<const std::string_view> lines) {
  for (const std::string_view line : lines) {
    con.printLine(line);
  }
}

}  // namespace screens
