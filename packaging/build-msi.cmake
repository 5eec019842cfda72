# Builds one Windows Installer package: wixl compiles quorvel.wxs in a folder beside the files
# it packs (it takes no absolute source paths), msibuild adds what wixl cannot express
# (IniFile.idt, Environment.idt, msi-tables.sql).
# cmake -DWIXL=… -DMSIBUILD=… -DARCH=x86|x64 -DVERSION=… -DBIN_DIR=… -DICON=… -DOUTPUT=…
#       -P build-msi.cmake

cmake_minimum_required(VERSION 3.25)

set(here ${CMAKE_CURRENT_LIST_DIR})
set(stage ${OUTPUT}.stage)
file(REMOVE_RECURSE ${stage})
file(REMOVE ${OUTPUT})
file(COPY ${BIN_DIR}/quorvel.exe ${BIN_DIR}/quorvelc.exe ${BIN_DIR}/ZVNTCOM.DLL ${ICON}
  ${here}/quorvel.wxs DESTINATION ${stage})

execute_process(
  COMMAND ${WIXL} -a ${ARCH} -D Version=${VERSION} -D Arch=${ARCH} -o package.msi quorvel.wxs
  WORKING_DIRECTORY ${stage} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${stage}/package.msi)
  message(FATAL_ERROR "wixl failed (${status}):\n${out}")
endif()

set(queries)
file(STRINGS ${here}/msi-tables.sql lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*(--|$)")
    continue()
  endif()
  string(REPLACE "@VERSION@" "${VERSION}" line "${line}")
  string(REPLACE ";" "\\;" line "${line}")  # one argument, even with ";" in its values
  list(APPEND queries -q "${line}")
endforeach()
execute_process(COMMAND ${MSIBUILD} ${stage}/package.msi -i ${here}/IniFile.idt
    -i ${here}/Environment.idt ${queries}
  OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "msibuild failed (${status}):\n${out}")
endif()
file(RENAME ${stage}/package.msi ${OUTPUT})
file(REMOVE_RECURSE ${stage})
