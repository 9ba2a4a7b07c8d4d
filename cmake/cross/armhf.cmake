# 32-bit ARM with hardware floating point (Debian's armhf, ARMv7): a
# Raspberry Pi 2 or later on a 32-bit system.
set(QUARNDELLIX_TRIPLET arm-linux-gnueabihf)
set(QUARNDELLIX_DEBIAN_ARCH armhf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(QUARNDELLIX_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
