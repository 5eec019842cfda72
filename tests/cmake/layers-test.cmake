# The layer check passes a tree whose includes run down, and fails one with an include that runs
# up, naming each such file.
# cmake -DCHECK=<check-layers.cmake> -DFIXTURES=<folder holding clean/ and up/> -P layers-test.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURES}/clean -P ${CHECK}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the clean tree was refused:\n${errors}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FIXTURES}/up -P ${CHECK}
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "an include running up passed the check")
endif()
foreach(expected "src/bus/binding.cpp: #include \"axis/baud_table.h\"" "sim/exports.cpp: #include \"windows/com_set.h\"")
  string(FIND "${errors}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name ${expected}:\n${errors}")
  endif()
endforeach()
