# Which of the program's sources a test program needs, found from its
# includes, so that a harness built outside the main build (the fuzz targets,
# compiled again with clang) never keeps a list of its own that can fall
# behind the libraries.
#
#   stickora_reached_sources(<out> ROOT <repository> POOL <sources...> FROM <files...>
#                            [VISITED <out-visited>])
#
# Follows every `#include "..."` (paths from the repository root) of FROM; for
# each header reached, the .cpp beside it is taken when POOL (the sources of
# the program's libraries) holds it, and is followed in turn. <out> receives
# the POOL files reached, headers included (AUTOMOC finds a class declared in a
# header without a .cpp only among a target's sources); VISITED every file
# read, for the build's dependencies. Each class lives in a file named after it, so the .cpp beside a
# header is where its functions are defined.
function(stickora_reached_sources out)
  cmake_parse_arguments(R "" "ROOT;VISITED" "POOL;FROM" ${ARGN})
  set(todo ${R_FROM})
  set(seen)
  set(found)
  while(todo)
    list(POP_FRONT todo file)
    if(file IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${file})
    if(file IN_LIST R_POOL)
      list(APPEND found ${file})
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" name "${line}")
      set(header ${R_ROOT}/${name})
      if(NOT EXISTS ${header})
        continue()
      endif()
      list(APPEND todo ${header})
      string(REGEX REPLACE "\\.(h|hpp)$" ".cpp" beside ${header})
      if(beside IN_LIST R_POOL)
        list(APPEND todo ${beside})
      endif()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
  if(R_VISITED)
    set(${R_VISITED} ${seen} PARENT_SCOPE)
  endif()
endfunction()

# stickora_target_sources(<out> <targets...>): the sources of the targets as
# absolute paths.
function(stickora_target_sources out)
  set(all)
  foreach(target IN LISTS ARGN)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      list(APPEND all ${path})
    endforeach()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()
