# Before the package tests: a fresh Wine prefix (under Wine), the zip unpacked, and a copy of
# its training folder that nobody may write to, as Program Files is for a user without
# administrator rights.
# cmake -DPREFIX=<Wine prefix, or empty on Windows> -DZIP=… -DWORK=… -P prepare.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/writable.cmake)

if(PREFIX)
  stop_wine(${PREFIX})
  file(REMOVE_RECURSE ${PREFIX})
endif()
make_writable(${WORK}/read-only-training)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK}/zip
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()
file(COPY ${WORK}/zip/Quorvel/training/ DESTINATION ${WORK}/read-only-training)
make_read_only(${WORK}/read-only-training)
