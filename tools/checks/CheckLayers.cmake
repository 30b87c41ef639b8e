# Fails when a file under src/ includes a header of a higher layer. The
# layers, lowest first:
#   db  <-  framework  <-  core  <-  areas (goods members sales stock finance
#   devices lists maintenance)  <-  ui (any */ui/)  <-  app
# A folder may include its own layer and any lower one; areas may use one
# another's services, windows one another's windows.
#   cmake -DROOT=<source dir> -DSTAMP=<file> -P CheckLayers.cmake

cmake_policy(SET CMP0057 NEW)
#
# Includes that stay against the direction, each with its reason. A new one
# fails the build until it is mended or listed here.
set(allowed
  # The data module's goods look-up (BuildGoodsSearchSql, called by the sale
  # window's look-up and the goods picker) is the goods statement itself.
  "src/core/TDM.cpp -> goods/GoodsSearch.h"
)

set(areas goods members sales stock finance devices lists maintenance)
function(layer_of path out)
  set(r "")
  if(path MATCHES "^src/[^/]+/ui/")
    set(r 4)
  elseif(path MATCHES "^src/db/")
    set(r 0)
  elseif(path MATCHES "^src/framework/")
    set(r 1)
  elseif(path MATCHES "^src/core/")
    set(r 2)
  elseif(path MATCHES "^src/app/")
    set(r 5)
  elseif(path MATCHES "^src/([^/]+)/")
    if(CMAKE_MATCH_1 IN_LIST areas)
      set(r 3)
    endif()
  endif()
  set(${out} "${r}" PARENT_SCOPE)
endfunction()
set(names db framework core area ui app)

file(GLOB_RECURSE files "${ROOT}/src/*.cpp" "${ROOT}/src/*.h")
set(bad "")
foreach(f ${files})
  file(RELATIVE_PATH rel "${ROOT}" "${f}")
  layer_of("${rel}" own)
  if(own STREQUAL "")
    continue()
  endif()
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(inc "${CMAKE_MATCH_1}")
    layer_of("src/${inc}" theirs)
    if(theirs STREQUAL "" OR theirs LESS_EQUAL own)
      continue()
    endif()
    if("${rel} -> ${inc}" IN_LIST allowed)
      continue()
    endif()
    list(GET names ${own} a)
    list(GET names ${theirs} b)
    string(APPEND bad "  ${rel}: #include \"${inc}\" (${a} includes ${b})\n")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "An include against the layers (db <- framework <- core <- areas <- ui <- app): "
                      "a lower folder includes a higher one:\n${bad}")
endif()
if(STAMP)
  file(WRITE "${STAMP}" "ok\n")
endif()
