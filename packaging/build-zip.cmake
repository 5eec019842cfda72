# Builds the portable zip: the program folder as the package installs it (both programs, no
# stand-in beside them), its training copy with the stand-in ZVNTCOM.DLL, and a README.
# cmake -DBIN_DIR=… -DREADME=… -DSTAGE=… -DOUTPUT=… -P build-zip.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${STAGE})
set(root ${STAGE}/Quorvel)
file(MAKE_DIRECTORY ${root}/training)
file(COPY ${BIN_DIR}/quorvel.exe ${BIN_DIR}/quorvelc.exe ${README} DESTINATION ${root})
file(COPY ${BIN_DIR}/quorvel.exe ${BIN_DIR}/quorvelc.exe ${BIN_DIR}/ZVNTCOM.DLL
  DESTINATION ${root}/training)

file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip Quorvel
  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
