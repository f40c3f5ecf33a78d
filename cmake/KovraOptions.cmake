# Warnings as errors for our own code; third-party headers come in as SYSTEM through imported targets.
add_library(kovra_warnings INTERFACE)
target_compile_options(kovra_warnings INTERFACE -Wall -Wextra -Wpedantic -Werror -Wno-missing-field-initializers)

set(KOVRA_SANITIZE "" CACHE STRING "Sanitizers: address,undefined or thread")
if(KOVRA_SANITIZE)
  add_compile_options(-fsanitize=${KOVRA_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KOVRA_SANITIZE})
endif()

# Every library of ours: C++20, warnings, includes from src/.
function(kovra_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE kovra_warnings)
endfunction()
