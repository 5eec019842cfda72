# Fails unless quorvel.exe carries its resources (icon, string table, version, manifest), its
# manifest names the project's version, and it needs no DLL beyond the system's: the program must
# start on a bare Windows machine.
# cmake -DOBJDUMP=<objdump> -DWINDRES=<windres> -DPROGRAM=<quorvel.exe> -DVERSION=<project version>
#   -P check-program-image.cmake

cmake_minimum_required(VERSION 3.25)
foreach(input OBJDUMP WINDRES PROGRAM VERSION)
  if(NOT ${input})
    message(FATAL_ERROR "check-program-image.cmake needs -D${input}=…")
  endif()
endforeach()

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

# The manifest as built into the image: windres writes the resources back as .rc text, the
# manifest (type 24) as quoted lines with each quote doubled.
execute_process(COMMAND ${WINDRES} --input-format=coff --output-format=rc -i ${PROGRAM}
  OUTPUT_VARIABLE resources RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WINDRES} could not read the resources of ${PROGRAM}: ${status}")
endif()
if(NOT resources MATCHES "\n[0-9]+ 24 [^\n]*\nBEGIN\n")
  message(FATAL_ERROR "${PROGRAM}: no manifest in the resources windres read back")
endif()
string(FIND "${resources}" "${CMAKE_MATCH_0}" start)
string(LENGTH "${CMAKE_MATCH_0}" header)
math(EXPR start "${start} + ${header}")
string(SUBSTRING "${resources}" ${start} -1 manifest)
string(FIND "${manifest}" "\nEND" end)
string(SUBSTRING "${manifest}" 0 ${end} manifest)
# A closing quote, a line break and an opening quote only ever join two of windres's lines.
string(REGEX REPLACE "\"\n[ \t]*\"" "" manifest "${manifest}")
string(STRIP "${manifest}" manifest)
string(REGEX REPLACE "^\"(.*)\"$" "\\1" manifest "${manifest}")
string(REPLACE "\"\"" "\"" manifest "${manifest}")
string(REPLACE "\\n" "\n" manifest "${manifest}")

# The program's own identity; the assemblies it depends on name theirs inside <dependency>.
string(REGEX REPLACE "<dependency>.*</dependency>" "" own "${manifest}")
string(REGEX MATCHALL "<assemblyIdentity[^>]*>" identities "${own}")
list(LENGTH identities count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "${PROGRAM}: the manifest names ${count} identities of its own, not one:\n"
    "${manifest}")
endif()
if(NOT identities MATCHES "[ \t\n]version=\"([^\"]*)\"")
  message(FATAL_ERROR "${PROGRAM}: the manifest's identity has no version: ${identities}")
endif()
set(manifest_version "${CMAKE_MATCH_1}")
# MAJOR.MINOR.PATCH.0, the parts project() leaves out being 0.
string(REPLACE "." ";" parts "${VERSION}")
list(APPEND parts 0 0 0)
list(SUBLIST parts 0 3 parts)
list(APPEND parts 0)
list(JOIN parts "." expected_version)
if(NOT manifest_version STREQUAL expected_version)
  message(FATAL_ERROR "${PROGRAM}: the manifest's version is ${manifest_version}; the project's "
    "${VERSION} makes it ${expected_version}")
endif()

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
message(STATUS "${PROGRAM}: resources present, manifest version ${manifest_version}; imports: ${imports}")
