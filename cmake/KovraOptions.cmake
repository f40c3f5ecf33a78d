# Warnings as errors for our own code; third-party headers come in as SYSTEM through imported targets.
add_library(kovra_warnings INTERFACE)
target_compile_options(kovra_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)

set(KOVRA_SANITIZE "" CACHE STRING "Sanitizers: address,undefined or thread")
if(KOVRA_SANITIZE)
  # A finding stops the program, so a test with undefined behaviour fails instead of printing.
  add_compile_options(-fsanitize=${KOVRA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KOVRA_SANITIZE} -fno-sanitize-recover=all)
endif()

# libFuzzer programs for tests/fuzz (clang only); everything is built with the fuzzer's coverage.
option(KOVRA_FUZZ "Build the libFuzzer programs of tests/fuzz (clang only)" OFF)
if(KOVRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KOVRA_FUZZ needs clang (the fuzz preset sets it)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every library of ours: C++20, warnings, and the include view of its folder (KovraLayers.cmake).
# Its users get only the platform headers from it; libraries link each other PRIVATE.
function(kovra_library name)
  add_library(${name} STATIC ${ARGN})
  file(RELATIVE_PATH rel ${KOVRA_SRC_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  kovra_view_paths("${rel}" paths)
  if(paths)
    string(REPLACE "/" "-" view "${rel}")
    kovra_view(${view} ${paths})
    target_include_directories(${name} PRIVATE ${KOVRA_VIEWS_DIR}/${view})
  else()
    target_link_libraries(${name} PRIVATE kovra_whole_tree)
  endif()
  target_link_libraries(${name} PUBLIC kovra_platform PRIVATE kovra_warnings)
endfunction()

# kovra_subdirectories(DIR... [SKIP DIR...]): adds each DIR except those after SKIP (switched off
# by an option), then refuses any folder below with a CMakeLists.txt that is not listed: such a
# folder would silently not build.
function(kovra_subdirectories)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "SKIP")
  foreach(dir ${arg_UNPARSED_ARGUMENTS})
    if(NOT dir IN_LIST arg_SKIP)
      add_subdirectory(${dir})
    endif()
  endforeach()
  file(GLOB lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
    ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt ${CMAKE_CURRENT_SOURCE_DIR}/*/*/CMakeLists.txt)
  foreach(list ${lists})
    get_filename_component(dir ${list} DIRECTORY)
    set(listed FALSE)
    foreach(known ${arg_UNPARSED_ARGUMENTS})
      if(dir STREQUAL known OR dir MATCHES "^${known}/")
        set(listed TRUE)
      endif()
    endforeach()
    if(NOT listed)
      file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      message(FATAL_ERROR "${where}/CMakeLists.txt is not built: add ${dir} to "
        "kovra_subdirectories in ${CMAKE_CURRENT_LIST_FILE}")
    endif()
  endforeach()
endfunction()
