# Fails when a source file includes a header of a folder above its own. The folders of src/ are
# layers, and an include runs only downwards:
#
#   app -> console, windows -> axis, startup -> bus, settings -> platform
#
# resources/ (the string table's ids, the version) may be included from anywhere; sim/, the
# stand-in library, may include what the bus binding and the axis's rules hold.
# cmake -DSOURCE_DIR=<tree holding src/ and sim/> [-DSTAMP=<file>] -P check-layers.cmake

cmake_minimum_required(VERSION 3.25)

# What each folder may include besides itself and resources/.
set(may_app console windows axis startup bus settings platform)
set(may_console axis startup bus settings platform)
set(may_windows axis startup bus settings platform)
set(may_axis bus settings platform)
set(may_startup bus settings platform)
set(may_bus platform)
set(may_settings platform)
set(may_platform "")
set(may_resources "")
set(may_sim axis bus platform)
set(layers app console windows axis startup bus settings platform resources)

set(faults "")
foreach(folder IN LISTS layers ITEMS sim)
  if(folder STREQUAL "sim")
    set(root "${SOURCE_DIR}/sim")
  else()
    set(root "${SOURCE_DIR}/src/${folder}")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*.h" "${root}/*.cpp" "${root}/*.rc"
    "${root}/*.in")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_0-9]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([a-z_0-9]+)/.*$" "\\1" target "${line}")
      if(target STREQUAL folder OR target STREQUAL "resources")
        continue()
      endif()
      if(NOT target IN_LIST layers)
        continue()  # not a folder of src/ (a library's own, such as nlohmann/)
      endif()
      if(NOT target IN_LIST may_${folder})
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
        string(STRIP "${line}" line)
        list(JOIN may_${folder} ", " allowed)
        list(APPEND faults "${shown}: ${line} (${folder}/ may include only: ${allowed})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " report)
  message(FATAL_ERROR "An include runs up a layer:\n  ${report}\n"
    "Move what is needed down to the lower folder, or pass it in through an interface.")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
