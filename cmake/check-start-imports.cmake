# Fails when a program image names in its import table a library that it is to load only when
# needed: every library imported there is bound before the program's first line runs, and a
# console program that a station starts hundreds of times a day pays for each, every time.
# cmake -DOBJDUMP=<objdump> -DIMAGE=<exe> -DALLOWED=<dll,dll,...> -P check-start-imports.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${IMAGE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${IMAGE} failed: ${status}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" names "${dump}")
if(NOT names)
  message(FATAL_ERROR "${IMAGE}: no imported library found; the objdump output was not understood")
endif()
string(TOLOWER "${ALLOWED}" allowed)
string(REPLACE "," ";" allowed "${allowed}")
set(dlls "")
set(late "")
foreach(name IN LISTS names)
  string(REGEX REPLACE "^DLL Name: *" "" dll "${name}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" dll)
  list(APPEND dlls "${dll}")
  if(NOT dll IN_LIST allowed)
    list(APPEND late "${dll}")
  endif()
endforeach()
if(late)
  list(JOIN late ", " report)
  message(FATAL_ERROR "${IMAGE} imports ${report} at start; it may import only ${ALLOWED}. "
    "Load what it needs of the others from the system folder when it is needed "
    "(src/platform/late_bound_win32.*), or keep the code that calls them out of the program.")
endif()
message(STATUS "${IMAGE} imports at start: ${dlls}")
