# nlohmann/json and CLI11, both header-only, installed by tools/setup. A native build, and one on
# Windows under MSYS2, finds them as installed packages. A cross build from Linux takes the
# host's packages too (they are the same headers for every target), but must not put the host's
# whole /usr/include on the Windows compiler's path, where its C library headers would shadow
# the target's: the two libraries' own folders are copied into the build tree instead.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_HOST_WIN32)
  find_path(QUORVEL_NLOHMANN_JSON_INCLUDE nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH)
  find_path(QUORVEL_CLI11_INCLUDE CLI/CLI.hpp NO_CMAKE_FIND_ROOT_PATH)
  if(NOT QUORVEL_NLOHMANN_JSON_INCLUDE OR NOT QUORVEL_CLI11_INCLUDE)
    message(FATAL_ERROR "nlohmann/json or CLI11 missing; run tools/setup")
  endif()
  set(_staged ${CMAKE_BINARY_DIR}/third-party/include)
  file(COPY ${QUORVEL_NLOHMANN_JSON_INCLUDE}/nlohmann DESTINATION ${_staged})
  file(COPY ${QUORVEL_CLI11_INCLUDE}/CLI DESTINATION ${_staged})
  foreach(_library nlohmann_json::nlohmann_json CLI11::CLI11)
    add_library(${_library} INTERFACE IMPORTED)
    set_target_properties(${_library} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${_staged}
      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${_staged})
  endforeach()
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(CLI11 2.1 REQUIRED)
endif()
