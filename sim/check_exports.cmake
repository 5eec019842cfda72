# Fails unless the DLL exports exactly the names the program binds (the quoted export names in
# src/bus/zvnt_api.h): none missing, none extra, nothing exported by ordinal only.
# cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -DHEADER=<zvnt_api.h> -P check_exports.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${status}")
endif()

# Whole-text matching: objdump's brackets and the header's line-end backslashes would upset
# CMake's list splitting.
set(heading "[Ordinal/Name Pointer] Table\n")
string(FIND "${dump}" "${heading}" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${LIBRARY} has no export name table")
endif()
string(LENGTH "${heading}" heading_length)
math(EXPR start "${start} + ${heading_length}")
string(SUBSTRING "${dump}" ${start} -1 names_section)
string(FIND "${names_section}" "\n\n" end)
string(SUBSTRING "${names_section}" 0 ${end} names_section)
string(REGEX REPLACE "\t\\[ *[0-9]+\\] ([^\n]+)\n?" "\\1;" exported "${names_section}")
list(REMOVE_ITEM exported "")
string(REGEX MATCHALL "\\] \\+base\\[" addresses "${dump}")
list(LENGTH addresses address_count)

file(READ ${HEADER} header)
string(REGEX MATCHALL "\"_[A-Za-z0-9_]+@[0-9]+\"" quoted "${header}")
string(REPLACE "\"" "" expected "${quoted}")

list(SORT exported)
list(SORT expected)
list(LENGTH expected expected_count)
if(NOT exported STREQUAL expected OR NOT address_count EQUAL expected_count)
  message(FATAL_ERROR "export table of ${LIBRARY} differs\n"
    "  exported (${address_count} addresses): ${exported}\n  expected: ${expected}")
endif()
message(STATUS "${LIBRARY}: exactly the ${expected_count} expected exports")
