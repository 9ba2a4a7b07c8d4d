# The layers of src/ as the build enforces them. src/layers.txt says what
# each layer may include; each layer's library compiles against a tree of
# those headers, made at configure time as links into src/ under the paths
# the sources spell them by (console/screen/screen.h), and links the layers
# it names. Every other header of src/ stands in the tree as a header that
# stops the compile with the rule: an include the rule does not allow fails
# with a message that names the layer, the header and src/layers.txt.
# Every header of a layer is also compiled on its own against its layer's
# tree, so that a header used only from above (or a layer of headers alone)
# keeps to the rule too.
#
# What the build cannot see, scripts/check-includes checks: that every
# include is spelled from src/, so that none is found beside the including
# file instead of in its tree.

set(QUARNDELLIX_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)
set(QUARNDELLIX_LAYERS_FILE ${QUARNDELLIX_SOURCE_ROOT}/layers.txt)
set(QUARNDELLIX_LAYER_TREES ${PROJECT_BINARY_DIR}/src/layers)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${QUARNDELLIX_LAYERS_FILE})

# Each line of the file: the layer's folder, then what it may include.
file(STRINGS ${QUARNDELLIX_LAYERS_FILE} quarndellix_layer_lines REGEX "^[^# \t]")
set(QUARNDELLIX_LAYERS)
foreach(line IN LISTS quarndellix_layer_lines)
  string(REGEX REPLACE "[ \t]+" ";" words "${line}")
  list(POP_FRONT words folder)
  list(APPEND QUARNDELLIX_LAYERS ${folder})
  set_property(GLOBAL PROPERTY quarndellix_layer_uses:${folder} "${words}")
endforeach()
file(REMOVE_RECURSE ${QUARNDELLIX_LAYER_TREES})

# The layer (its folder) that a folder or header of src/ belongs to: the
# longest layer folder that holds it.
function(quarndellix_layer_of path out)
  set(found "")
  foreach(layer IN LISTS QUARNDELLIX_LAYERS)
    string(LENGTH "${layer}" length)
    string(LENGTH "${found}" found_length)
    if((path STREQUAL layer OR path MATCHES "^${layer}/") AND length GREATER found_length)
      set(found ${layer})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The headers of a layer's own folder, or the one header named.
function(quarndellix_layer_headers entry out)
  if(entry MATCHES "\\.h$")
    if(NOT EXISTS ${QUARNDELLIX_SOURCE_ROOT}/${entry})
      message(FATAL_ERROR "src/layers.txt names ${entry}, which is not a header of src/")
    endif()
    set(${out} ${QUARNDELLIX_SOURCE_ROOT}/${entry} PARENT_SCOPE)
  else()
    if(NOT entry IN_LIST QUARNDELLIX_LAYERS)
      message(FATAL_ERROR "src/layers.txt names ${entry}, which is not a layer")
    endif()
    file(GLOB headers CONFIGURE_DEPENDS ${QUARNDELLIX_SOURCE_ROOT}/${entry}/*.h)
    set(${out} ${headers} PARENT_SCOPE)
  endif()
endfunction()

# The include tree of a layer and the check of its headers on their own;
# the tree's folder in `out`.
function(quarndellix_layer_tree folder out)
  string(MAKE_C_IDENTIFIER ${folder} id)
  set(tree ${QUARNDELLIX_LAYER_TREES}/${id})
  set(${out} ${tree} PARENT_SCOPE)

  get_property(uses GLOBAL PROPERTY quarndellix_layer_uses:${folder})
  set(allowed)
  foreach(entry ${folder} ${uses})
    quarndellix_layer_headers(${entry} headers)
    foreach(header IN LISTS headers)
      file(RELATIVE_PATH spelled ${QUARNDELLIX_SOURCE_ROOT} ${header})
      get_filename_component(parent ${tree}/${spelled} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${header} ${tree}/${spelled} SYMBOLIC)
      list(APPEND allowed ${header})
    endforeach()
  endforeach()

  # The refusals: every other header of src/, as one line that fails.
  if(uses)
    list(JOIN uses " " may)
  else()
    set(may "nothing of ours")
  endif()
  file(GLOB_RECURSE every_header CONFIGURE_DEPENDS ${QUARNDELLIX_SOURCE_ROOT}/*.h)
  foreach(header IN LISTS every_header)
    if(header IN_LIST allowed)
      continue()
    endif()
    file(RELATIVE_PATH spelled ${QUARNDELLIX_SOURCE_ROOT} ${header})
    file(CONFIGURE OUTPUT ${tree}/${spelled} CONTENT
      "#error \"src/layers.txt: the ${folder} layer may not include ${spelled}; besides its own headers it may include ${may}\"\n")
  endforeach()

  quarndellix_layer_headers(${folder} own)
  set(probes)
  foreach(header IN LISTS own)
    file(RELATIVE_PATH spelled ${QUARNDELLIX_SOURCE_ROOT} ${header})
    string(MAKE_C_IDENTIFIER ${spelled} name)
    set(probe ${PROJECT_BINARY_DIR}/src/layer_headers/${name}.cpp)
    file(CONFIGURE OUTPUT ${probe} CONTENT "#include \"${spelled}\"\n")
    list(APPEND probes ${probe})
  endforeach()
  if(probes)
    add_library(quarndellix_${id}_headers OBJECT ${probes})
    target_include_directories(quarndellix_${id}_headers PRIVATE ${tree})
    target_link_libraries(quarndellix_${id}_headers PRIVATE quarndellix_warnings)
  endif()
endfunction()

# quarndellix_layer(<target> <folder> [SOURCES <file>...]): the library of
# the layer in src/<folder>, from the files named or else every .cpp there
# (a layer without any is a library of headers alone), compiled against the
# layer's tree and linked with the layers it may include, which must come
# before it.
function(quarndellix_layer target folder)
  cmake_parse_arguments(PARSE_ARGV 2 layer "" "" "SOURCES")
  if(NOT folder IN_LIST QUARNDELLIX_LAYERS)
    message(FATAL_ERROR "src/${folder} is not a layer of src/layers.txt")
  endif()
  if(NOT layer_SOURCES)
    file(GLOB layer_SOURCES CONFIGURE_DEPENDS ${QUARNDELLIX_SOURCE_ROOT}/${folder}/*.cpp)
  endif()
  quarndellix_layer_tree(${folder} tree)
  get_property(uses GLOBAL PROPERTY quarndellix_layer_uses:${folder})
  set(libraries)
  foreach(entry IN LISTS uses)
    quarndellix_layer_of(${entry} used)
    get_property(library GLOBAL PROPERTY quarndellix_layer_library:${used})
    if(NOT library)
      message(FATAL_ERROR "The ${folder} layer uses ${used}, whose library comes later or not at all")
    endif()
    list(APPEND libraries ${library})
  endforeach()
  list(REMOVE_DUPLICATES libraries)

  set_property(GLOBAL PROPERTY quarndellix_layer_library:${folder} ${target})
  if(NOT layer_SOURCES)
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${libraries})
    return()
  endif()
  add_library(${target} STATIC ${layer_SOURCES})
  target_include_directories(${target} PRIVATE ${tree})
  target_link_libraries(${target} PUBLIC ${libraries} PRIVATE quarndellix_warnings)
endfunction()

# Everything above the layers (the two mains, the tests, benchmarks and
# fuzzers) may include any header of src/.
add_library(quarndellix_all_headers INTERFACE)
target_include_directories(quarndellix_all_headers INTERFACE ${QUARNDELLIX_SOURCE_ROOT})
