# Where the game's files go, as Debian lays out a game, relative to the
# prefix (/usr in the package, $(PREFIX) with `make install`):
#   games/quarndellix                          the binary (stripped on install)
#   share/man/man6/quarndellix.6.gz            the manual page, gzip -n
#   share/applications/quarndellix.desktop     the menu entry (in a terminal)
#   share/icons/hicolor/scalable/apps/quarndellix.svg  its icon
#   share/lintian/overrides/quarndellix        tags that do not apply
#   share/doc/quarndellix/copyright            machine-readable licence
#   share/doc/quarndellix/changelog.gz         the game's changes
#   share/doc/quarndellix/changelog.Debian.gz  the package's changes
# and the Debian package of them: `cpack` in the build directory writes
# quarndellix_<version>-<release>_<arch>.deb.
set(QUARNDELLIX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Directories 0755 whatever the umask of whoever installs or packages:
# Debian gives a normal user the umask 002, which would make them 0775.
set(QUARNDELLIX_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${QUARNDELLIX_DIRECTORY_PERMISSIONS})

install(TARGETS quarndellix RUNTIME DESTINATION games)
# `--strip` and the package strip as Debian does (cmake/strip-as-debian.in),
# through the strip that CMake found for the compiler: the target's own
# when cross-compiling (cmake/cross/debian.cmake names it), since the build
# machine's cannot read an ARM binary. A build directory configured when the
# wrapper lived in cmake/ has only the wrapper in its cache, and gets the
# build machine's strip, which that wrapper called.
if(NOT CMAKE_STRIP MATCHES "strip-as-debian$")
  set(QUARNDELLIX_TARGET_STRIP ${CMAKE_STRIP} CACHE FILEPATH "The strip of the build's target")
elseif(NOT QUARNDELLIX_TARGET_STRIP)
  set(QUARNDELLIX_TARGET_STRIP strip CACHE FILEPATH "The strip of the build's target")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/strip-as-debian.in ${PROJECT_BINARY_DIR}/strip-as-debian @ONLY
  FILE_PERMISSIONS ${QUARNDELLIX_DIRECTORY_PERMISSIONS})
set(CMAKE_STRIP ${PROJECT_BINARY_DIR}/strip-as-debian CACHE FILEPATH "The strip of installing" FORCE)

# Installing never builds the tests: `make install` and `make package` build
# the game (and its compressed files) and no more.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

find_program(QUARNDELLIX_GZIP gzip REQUIRED)
set(compressed "")
foreach(pair
    "docs/quarndellix.6|quarndellix.6.gz"
    "packaging/changelog|changelog.gz"
    "packaging/changelog.Debian|changelog.Debian.gz")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 output)
  # -n: no name or time stamp in the header, so the same text gives the
  # same bytes; -9 as Debian compresses its documentation.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
    COMMAND ${QUARNDELLIX_GZIP} -n -9 -c ${PROJECT_SOURCE_DIR}/${source} > ${CMAKE_BINARY_DIR}/packaging/${output}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/packaging/${output})
endforeach()
add_custom_target(quarndellix_compressed_docs DEPENDS ${compressed})
add_dependencies(quarndellix quarndellix_compressed_docs)

install(FILES ${CMAKE_BINARY_DIR}/packaging/quarndellix.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${QUARNDELLIX_PACKAGING_DIR}/quarndellix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUARNDELLIX_PACKAGING_DIR}/quarndellix.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${QUARNDELLIX_PACKAGING_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quarndellix)
install(FILES
    ${QUARNDELLIX_PACKAGING_DIR}/copyright
    ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarndellix)

# The package's version is the game's, then the Debian release: 2.0.0-1, as
# the first entry of packaging/changelog.Debian says (a test checks they agree).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarndellix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_PACKAGE_CONTACT "Quarndellix developers <developers@quarndellix.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${QUARNDELLIX_PACKAGING_DIR}/description)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Cross-compiled, the package is the target's (cmake/cross/ names its
# Debian architecture), not the build machine's that cpack would take.
if(CMAKE_CROSSCOMPILING AND QUARNDELLIX_DEBIAN_ARCH)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUARNDELLIX_DEBIAN_ARCH})
endif()
# The game loads libpulse and libasound at its first tune and plays through
# the other, or silent, without one, so the libraries are recommended rather
# than found by the shared-library dependencies (Debian 13's libasound2t64
# provides libasound2).
set(recommended "")
if(QUARNDELLIX_WITH_PULSE)
  list(APPEND recommended libpulse0)
endif()
if(QUARNDELLIX_WITH_ALSA)
  list(APPEND recommended libasound2)
endif()
list(JOIN recommended ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${QUARNDELLIX_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
