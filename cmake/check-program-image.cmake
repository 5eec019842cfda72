# Fails unless quorvel.exe carries its resources (icon, string table, version, manifest) and
# needs no DLL beyond the system's: the program must start on a bare Windows machine.
# cmake -DOBJDUMP=<objdump> -DPROGRAM=<quorvel.exe> -P check-program-image.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${status}")
endif()

# Resource types at the top level of the resource directory.
set(types "3:icon" "6:string table" "14:icon group" "16:version" "24:manifest")
foreach(entry IN LISTS types)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 id)
  list(GET parts 1 what)
  math(EXPR hex "${id}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" hex "${hex}")
  string(LENGTH "${hex}" length)
  math(EXPR padding "6 - ${length}")
  string(REPEAT "0" ${padding} zeros)
  if(NOT dump MATCHES "\n[0-9a-f]+   Entry: ID: 0x${zeros}${hex},")
    message(FATAL_ERROR "${PROGRAM} carries no ${what} resource")
  endif()
endforeach()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(system KERNEL32.dll USER32.dll GDI32.dll COMCTL32.dll msvcrt.dll ADVAPI32.dll SHELL32.dll
  SETUPAPI.dll)
string(TOLOWER "${system}" system)
foreach(line IN LISTS imports)
  string(REGEX REPLACE "DLL Name: " "" name "${line}")
  string(TOLOWER "${name}" lower)
  if(NOT lower IN_LIST system)
    message(FATAL_ERROR "${PROGRAM} needs ${name}, which is not a system DLL")
  endif()
endforeach()
message(STATUS "${PROGRAM}: resources present; imports: ${imports}")
