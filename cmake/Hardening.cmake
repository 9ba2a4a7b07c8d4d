# The hardening Debian builds its packages with (what `dpkg-buildflags` gives
# with hardening=+all): fortified C library calls, a strong stack protector
# and stack-clash protection, format-string checks, position-independent
# executables, and a read-only relocation table bound at start-up
# (relro, bindnow). Not with the sanitizers, which bring checks of their own,
# and not in an unoptimised build, where fortification has no effect.
option(QUARNDELLIX_HARDEN "Build with Debian's hardening flags (release builds)" ON)

include(CheckPIESupported)
include(CheckCXXCompilerFlag)

if(QUARNDELLIX_HARDEN AND NOT QUARNDELLIX_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # The flags that depend on the target: control-flow protection on x86,
  # branch protection (pointer authentication and BTI) on arm64, as
  # Debian 13 builds its packages with. Each is taken where the compiler
  # compiles with it without a word: a flag clang only warns about (stack
  # clash protection for armhf) would stop every file under -Werror.
  set(target_flags -fstack-clash-protection -fcf-protection)
  # Branch protection with GCC alone: on Debian 13 an exception thrown
  # through clang 19's code built with it ends in SIGILL (under
  # qemu-aarch64, whose processor checks the signed return addresses),
  # while GCC's code unwinds, and so did clang's on Debian 12.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND target_flags -mbranch-protection=standard)
  endif()
  set(CMAKE_REQUIRED_FLAGS -Werror)
  foreach(flag IN LISTS target_flags)
    string(MAKE_C_IDENTIFIER "QUARNDELLIX_FLAG${flag}" variable)
    check_cxx_compiler_flag(${flag} ${variable})
    if(${variable})
      add_compile_options(${flag})
    endif()
  endforeach()
  unset(CMAKE_REQUIRED_FLAGS)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
  message(STATUS "Hardening: fortify, stack protector, PIE, relro, bindnow")
else()
  message(STATUS "Hardening: off")
endif()
