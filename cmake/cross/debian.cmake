# Cross-compiling with Debian's cross toolchains, for the target that the
# file including this one names: QUARNDELLIX_TRIPLET (its GNU triplet),
# CMAKE_SYSTEM_PROCESSOR and QUARNDELLIX_QEMU (the qemu-user program that
# runs its binaries). GCC is the triplet's g++ (g++-aarch64-linux-gnu,
# g++-arm-linux-gnueabihf); a CMAKE_CXX_COMPILER given beforehand (clang++-19)
# is used instead, for the same target and with the same cross libraries.
# The target's C and C++ libraries come from those packages, under
# /usr/<triplet>; nothing of the target is installed through dpkg, so the
# build machine's dpkg architectures stay as they are.
set(CMAKE_SYSTEM_NAME Linux)

if(NOT CMAKE_CXX_COMPILER)
  set(CMAKE_CXX_COMPILER ${QUARNDELLIX_TRIPLET}-g++)
endif()
# The C compiler of the same family, which GoogleTest's project asks for
# (the build machine's cc may be missing, and is the wrong one anyway).
if(NOT CMAKE_C_COMPILER)
  if(CMAKE_CXX_COMPILER MATCHES "clang\\+\\+")
    string(REPLACE "clang++" "clang" CMAKE_C_COMPILER ${CMAKE_CXX_COMPILER})
  else()
    set(CMAKE_C_COMPILER ${QUARNDELLIX_TRIPLET}-gcc)
  endif()
endif()
# Clang builds for the triplet and finds the cross GCC's libraries and
# linker by it; GCC ignores the setting.
set(CMAKE_CXX_COMPILER_TARGET ${QUARNDELLIX_TRIPLET})
set(CMAKE_C_COMPILER_TARGET ${QUARNDELLIX_TRIPLET})
# The triplet's strip, whatever the compiler: the one that knows the
# target's binaries (cmake/Packaging.cmake strips through it).
set(CMAKE_STRIP /usr/bin/${QUARNDELLIX_TRIPLET}-strip CACHE FILEPATH "The target's strip")

# The target's binaries (the unit tests under ctest) run under qemu-user,
# which finds the dynamic loader and the libraries in the cross sysroot.
# The loader would still read the build machine's /etc/ld.so.cache, which
# names the target's own libraries once they are installed through
# multiarch (`make cross-packages`): those, with the sysroot's loader,
# hang the threads' first lock. LD_LIBRARY_PATH, read before the cache,
# keeps every library to the sysroot (its /lib, seen through -L).
set(CMAKE_CROSSCOMPILING_EMULATOR
  /usr/bin/${QUARNDELLIX_QEMU} -L /usr/${QUARNDELLIX_TRIPLET} -E LD_LIBRARY_PATH=/lib)

# Programs are the build machine's; headers and libraries are looked for
# in the target's sysroot first, then in the build machine's /usr, whose
# architecture-independent headers (ALSA's) serve any target.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARNDELLIX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
