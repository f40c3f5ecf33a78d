# Third-party libraries of the web build (the `web` preset): built for WebAssembly by
# tools/web-deps.sh into KOVRA_WEB_DEPS, and offered under the same target names as the desktop's
# Debian packages so that the libraries' CMakeLists stay as they are. Everything is compiled with
# WebAssembly threads (the service layer's workers) and C++ exceptions (nlohmann::json).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "KOVRA_WEB needs the emscripten toolchain: cmake --preset web")
endif()
set(KOVRA_WEB_DEPS "${PROJECT_SOURCE_DIR}/build/web-deps/prefix" CACHE PATH "Libraries from tools/web-deps.sh")
if(NOT EXISTS "${KOVRA_WEB_DEPS}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "no web libraries in ${KOVRA_WEB_DEPS}: run tools/web-deps.sh first")
endif()
add_compile_options(-pthread -fexceptions -Wno-deprecated-experimental-coroutine)
# Standard headers that this emscripten's libc++ lacks (web/compat).
include_directories(SYSTEM "${PROJECT_SOURCE_DIR}/web/compat")
add_link_options(-pthread -fexceptions)

set(KOVRA_WINDOW ON CACHE BOOL "" FORCE)
set(KOVRA_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(KOVRA_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# kovra_web_import(TARGET LIB...): a static library target over the given archives of the prefix.
function(kovra_web_import target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs "")
  foreach(lib ${ARGN})
    list(APPEND libs "${KOVRA_WEB_DEPS}/lib/lib${lib}.a")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
    INTERFACE_INCLUDE_DIRECTORIES "${KOVRA_WEB_DEPS}/include")
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
kovra_web_import(nlohmann_json::nlohmann_json)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_LINK_LIBRARIES "")
kovra_web_import(SQLite::SQLite3 sqlite3)
kovra_web_import(PkgConfig::BULLET BulletDynamics BulletCollision LinearMath)
set_property(TARGET PkgConfig::BULLET APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${KOVRA_WEB_DEPS}/include/bullet")
kovra_web_import(SDL2::SDL2 SDL2)
kovra_web_import(SDL2_mixer::SDL2_mixer SDL2_mixer)
add_library(OpenGL::GL INTERFACE IMPORTED GLOBAL)
# pugixml installs its own package file; the ads backend's find_package finds it there.
set(pugixml_DIR "${KOVRA_WEB_DEPS}/lib/cmake/pugixml" CACHE PATH "" FORCE)
# Debian's libstb ships the stb implementations; here they are compiled once from its headers.
add_library(stb STATIC "${PROJECT_SOURCE_DIR}/src/backends/web/StbImplementations.c")
target_include_directories(stb SYSTEM PUBLIC "${KOVRA_WEB_DEPS}/include")
