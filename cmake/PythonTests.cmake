# Tests written in Python 3 (standard library, plus pyte for the end-to-end
# tests): every test_*.py of the calling folder is a test of its own, named
# <group>.<file>, run by the system interpreter, since Debian installs pyte
# for that one. Extra NAME=VALUE arguments are added to the environment;
# the files named after EXCLUDE (without .py) are left out of the group.
#
# Each runs under scripts/run-reaped, which fails the test if any process it
# started is still running once it has ended, and ends that process.
find_program(QUARNDELLIX_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(quarndellix_python_tests group timeout)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "EXCLUDE")
  file(GLOB test_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.py)
  foreach(test_file ${test_files})
    get_filename_component(name ${test_file} NAME_WE)
    if(name IN_LIST arg_EXCLUDE)
      continue()
    endif()
    add_test(NAME ${group}.${name}
      COMMAND ${QUARNDELLIX_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/run-reaped
        ${QUARNDELLIX_PYTHON} -m unittest -v ${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    set_tests_properties(${group}.${name} PROPERTIES
      TIMEOUT ${timeout}
      ENVIRONMENT "QUARNDELLIX_BIN_DIR=${CMAKE_BINARY_DIR};PYTHONDONTWRITEBYTECODE=1;${arg_UNPARSED_ARGUMENTS}")
  endforeach()
endfunction()
