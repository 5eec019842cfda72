# Checks quorvel_windows_architectures against what CMake reports on each kind of build host:
# the answer must follow the compiler's pointers whatever CMAKE_SYSTEM_PROCESSOR says.
# cmake -P target-architecture-test.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/target-architecture.cmake)

# Run again as a child, where no pointer size is known: the function must stop the build.
if(CHILD STREQUAL "no-pointer-size")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
  quorvel_windows_architectures(this other)
  message(STATUS "answered '${this}' and '${other}' without a pointer size")
  return()
endif()

# processor as CMake reports it | pointer size | this | other | where
set(cases
  "x86_64|8|x86_64|i686|the Debian cross build, x86_64 toolchain file"
  "i686|4|i686|x86_64|the Debian cross build, i686 toolchain file"
  "AMD64|8|x86_64|i686|MSYS2 MINGW64 on 64-bit Windows"
  "x86|4|i686|x86_64|MSYS2 MINGW32, a 32-bit CMake on 64-bit Windows"
  "AMD64|4|i686|x86_64|MINGW32's compilers under a 64-bit CMake"
  "x86|8|x86_64|i686|MINGW64's compilers under a 32-bit CMake")

function(check_case processor pointer_size expected_this expected_other where)
  set(CMAKE_SYSTEM_PROCESSOR ${processor})
  set(CMAKE_SIZEOF_VOID_P ${pointer_size})
  quorvel_windows_architectures(this other)
  if(NOT this STREQUAL expected_this OR NOT other STREQUAL expected_other)
    message(SEND_ERROR "${where} (processor ${processor}, ${pointer_size}-byte pointers): "
      "got '${this}' and '${other}', expected '${expected_this}' and '${expected_other}'")
  endif()
endfunction()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  check_case(${fields})
endforeach()

execute_process(
  COMMAND ${CMAKE_COMMAND} -DCHILD=no-pointer-size -P ${CMAKE_CURRENT_LIST_FILE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "pointer size is unknown")
  message(SEND_ERROR "without a pointer size the function must fail; it ended with ${status}:\n"
    "${out}${err}")
endif()
