# Probes the C++20 features the code relies on, so that a compiler or a
# standard library that accepts -std=c++20 without them fails here, in one
# line, rather than deep in the build. (The code copies bits with memcpy,
# not std::bit_cast, which GCC 10 and the libc++ of LLVM 13 lack.) Each
# probe is a small program that must compile.
include(CheckCXXSourceCompiles)

set(quarndellix_feature_names "")
set(quarndellix_feature_sources "")

macro(quarndellix_feature name source)
  list(APPEND quarndellix_feature_names "${name}")
  string(MAKE_C_IDENTIFIER "QUARNDELLIX_HAS_${name}" variable)
  list(APPEND quarndellix_feature_variables ${variable})
  set(${variable}_SOURCE "${source}")
endmacro()

quarndellix_feature("std::span" [[
#include <span>
int main() { int values[3] = {1, 2, 3}; std::span<const int> view(values); return static_cast<int>(view.size()) - 3; }
]])
quarndellix_feature("defaulted comparisons (operator== and <=>)" [[
#include <compare>
struct Cell { int character; int colour;
  bool operator==(const Cell&) const = default;
  auto operator<=>(const Cell&) const = default; };
int main() { Cell a{1, 2}, b{1, 3}; return (a == b || !(a < b)) ? 1 : 0; }
]])
quarndellix_feature("std::to_chars for integers (<charconv>)" [[
#include <charconv>
int main() { char text[8]; auto result = std::to_chars(text, text + 8, 42); return result.ec == std::errc{} ? 0 : 1; }
]])
quarndellix_feature("designated initialisers" [[
struct Point { int row; int column; };
int main() { Point p{.row = 1, .column = 2}; return p.row + p.column - 3; }
]])

set(quarndellix_missing_features "")
set(CMAKE_REQUIRED_QUIET TRUE)
# The probes compile as the code does: C++20 without extensions, with the
# pedantic warnings the code is held to made errors (designated
# initialisers are accepted before C++20 only as an extension).
set(CMAKE_REQUIRED_FLAGS "-pedantic-errors")
foreach(name variable IN ZIP_LISTS quarndellix_feature_names quarndellix_feature_variables)
  check_cxx_source_compiles("${${variable}_SOURCE}" ${variable})
  if(NOT ${variable})
    list(APPEND quarndellix_missing_features "${name}")
  endif()
endforeach()
unset(CMAKE_REQUIRED_FLAGS)
unset(CMAKE_REQUIRED_QUIET)

if(quarndellix_missing_features)
  list(JOIN quarndellix_missing_features ", " missing)
  # The leading blank keeps CMake from wrapping the line.
  message(FATAL_ERROR
    " The C++ compiler (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}) with its standard library lacks C++20 features the game uses: ${missing}; GCC 11 or later, or Clang 14 or later with libstdc++ 11, has them.")
endif()
message(STATUS "C++20 features: all the game uses are there (${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION})")
