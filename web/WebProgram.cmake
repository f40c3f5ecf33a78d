# The `kovra` program for the browser (the web preset): main() is the page's driver (WebMain.cpp),
# HTTP goes through fetch (backends/web), there is no FFmpeg, and the content and the default font
# are packed into kovra.data. Output at the top of the build folder: index.html, kovra.js,
# kovra.wasm, kovra.data and the page's files (manifest, service worker, icons).
get_target_property(sources kovra SOURCES)
list(REMOVE_ITEM sources main.cpp)
# A replay's sound track reads WAV files: that part of the clip backend needs no FFmpeg.
list(APPEND sources WebMain.cpp ${PROJECT_SOURCE_DIR}/src/backends/clip/WavFile.cpp)
set_target_properties(kovra PROPERTIES SOURCES "${sources}")
target_link_libraries(kovra PRIVATE kovra_bullet kovra_web kovra_cloud kovra_review kovra_ads)
target_compile_definitions(kovra PRIVATE KOVRA_WEB=1)
set_target_properties(kovra PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

set(KOVRA_WEB_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
set(KOVRA_WEB_THREADS 8 CACHE STRING "Workers started with the page (the service layer's threads)")
target_link_options(kovra PRIVATE
  -sUSE_PTHREADS=1 -sPTHREAD_POOL_SIZE=${KOVRA_WEB_THREADS}
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728 -sMAXIMUM_MEMORY=1073741824
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  # What SDL's browser backends call in emscripten's JavaScript library (its port adds the same).
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/sdl-library-funcs.json"
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,addRunDependency,removeRunDependency,ccall
  -sENVIRONMENT=web,worker
  "--preload-file=${PROJECT_SOURCE_DIR}/content@/content"
  "--preload-file=${KOVRA_WEB_FONT}@${KOVRA_WEB_FONT}")
set_property(TARGET kovra APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/content/config/app.json")

# The page's own files, copied beside the program.
file(GLOB page_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/page/*)
foreach(file ${page_files})
  get_filename_component(name ${file} NAME)
  configure_file(${file} ${CMAKE_BINARY_DIR}/${name} COPYONLY)
endforeach()

# The physics benchmark built for WebAssembly and run by node (web/bench.sh compares it with the
# native one): the same source as bench/physics, with a stand-in for Google Benchmark.
add_executable(bench_physics_web ${PROJECT_SOURCE_DIR}/bench/physics/ragdoll_bench.cpp
  ${PROJECT_SOURCE_DIR}/bench/physics/RagdollScene.cpp)
target_include_directories(bench_physics_web SYSTEM PRIVATE ${CMAKE_CURRENT_LIST_DIR}/bench-compat)
# It reaches getpid through glibc's headers, which emscripten's do not chain.
target_compile_options(bench_physics_web PRIVATE -include unistd.h)
target_link_libraries(bench_physics_web PRIVATE kovra_bullet kovra_engine PkgConfig::BULLET kovra_whole_tree)
set_target_properties(bench_physics_web PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench"
  EXCLUDE_FROM_ALL ON)
target_link_options(bench_physics_web PRIVATE -sENVIRONMENT=node,worker -sNODERAWFS=1 -sUSE_PTHREADS=1
  -sPTHREAD_POOL_SIZE=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1)
