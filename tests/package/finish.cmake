# After the package tests: the read-only folder can be deleted again; under Wine, the prefix's
# server and virtual screen stop.
# cmake -DPREFIX=<Wine prefix, or empty on Windows> -DWORK=… -P finish.cmake

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/writable.cmake)

make_writable(${WORK}/read-only-training)
if(PREFIX)
  stop_wine(${PREFIX})
endif()
