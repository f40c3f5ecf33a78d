# Layers the compiler enforces. Every library of ours compiles against an include view: a folder
# of links to the source folders it may use, and nothing else. An include that crosses a layer
# (game code reaching into the engine, a backend or another backend) fails to compile instead of
# waiting for review. tools/check_layers.sh adds what the compiler cannot see: third-party and
# system headers, which are reachable through /usr/include.
#
#   platform/         interfaces only
#   engine/           platform, engine
#   backends/NAME/    platform, engine, backends/NAME
#   effects/          platform, effects
#   KovraSDK/         platform, KovraSDK, KovraAppInfo.h
#   KovraGame/        platform, KovraSDK, KovraGame, KovraAppInfo.h
#   app/, tests, bench: the whole src/ (they wire everything together)
set(KOVRA_SRC_DIR ${PROJECT_SOURCE_DIR}/src)
set(KOVRA_VIEWS_DIR ${PROJECT_BINARY_DIR}/include-views)

# kovra_view(VIEW PATH...): makes ${KOVRA_VIEWS_DIR}/VIEW with a link to src/PATH for each PATH.
function(kovra_view view)
  foreach(path ${ARGN})
    set(link ${KOVRA_VIEWS_DIR}/${view}/${path})
    set(target ${KOVRA_SRC_DIR}/${path})
    if(NOT EXISTS ${target})
      message(FATAL_ERROR "include view ${view}: src/${path} does not exist")
    endif()
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL target)
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
  endforeach()
endfunction()

# What the library built from src/REL may include (see the table above).
function(kovra_view_paths rel out)
  if(rel STREQUAL "engine")
    set(paths platform engine)
  elseif(rel MATCHES "^backends/[^/]+$")
    set(paths platform engine ${rel})
  elseif(rel STREQUAL "effects")
    set(paths platform effects)
  elseif(rel STREQUAL "KovraSDK")
    set(paths platform KovraSDK KovraAppInfo.h)
  elseif(rel STREQUAL "KovraGame")
    set(paths platform KovraSDK KovraGame KovraAppInfo.h)
  else()
    set(paths "")
  endif()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# The interface headers: the only include folder that a library's users inherit from it.
kovra_view(platform platform)
add_library(kovra_platform INTERFACE)
target_include_directories(kovra_platform INTERFACE ${KOVRA_VIEWS_DIR}/platform)

# The whole source tree, for the program, the tests and the benchmarks.
add_library(kovra_whole_tree INTERFACE)
target_include_directories(kovra_whole_tree INTERFACE ${KOVRA_SRC_DIR})
