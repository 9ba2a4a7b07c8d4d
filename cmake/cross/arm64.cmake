# 64-bit ARM (Debian's arm64): a Raspberry Pi 3, 4 or 5 on a 64-bit system.
set(QUARNDELLIX_TRIPLET aarch64-linux-gnu)
set(QUARNDELLIX_DEBIAN_ARCH arm64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QUARNDELLIX_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian.cmake)
