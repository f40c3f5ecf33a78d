# The engine's services: log, stored settings, data folder, random source, application facts and
# settings (app.json with --config over it), and the JSON tree. Included by src/engine/CMakeLists.txt, which adds these to the engine library.
set(KOVRA_SERVICES_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AdsRegistry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppInfo.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AppSettings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AtomicFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ChildProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloudSlot.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Log.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferenceStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreferenceSyncWorker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Random.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Services.cpp
  ${CMAKE_CURRENT_LIST_DIR}/VolumeSize.cpp
)
set(KOVRA_SERVICES_LIBS SQLite::SQLite3 nlohmann_json::nlohmann_json Threads::Threads)
