# Helpers of prepare.cmake and finish.cmake.

# No one may create files in <folder>: denied to everyone on Windows; on Linux read-only, and
# immutable too when running as root (root ignores the permission bits).
function(make_read_only folder)
  if(CMAKE_HOST_WIN32)
    execute_process(COMMAND icacls ${folder} /deny "*S-1-1-0:(WD,AD)" RESULT_VARIABLE status
      OUTPUT_QUIET)
  else()
    file(CHMOD ${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(status 0)
    if(user STREQUAL "0")
      execute_process(COMMAND chattr +i ${folder} RESULT_VARIABLE status)
    endif()
  endif()
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot make ${folder} read-only")
  endif()
endfunction()

function(make_writable folder)
  if(NOT EXISTS ${folder})
    return()
  endif()
  if(CMAKE_HOST_WIN32)
    execute_process(COMMAND icacls ${folder} /remove:d *S-1-1-0 OUTPUT_QUIET)
  else()
    execute_process(COMMAND chattr -i ${folder} OUTPUT_QUIET ERROR_QUIET)
    file(CHMOD ${folder} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endfunction()

# Stops the Wine server and the virtual screen that cmake/wine-run keeps for the prefix.
function(stop_wine prefix)
  if(NOT EXISTS ${prefix})
    return()
  endif()
  set(ENV{WINEPREFIX} ${prefix})
  execute_process(COMMAND /usr/lib/wine/wineserver -k OUTPUT_QUIET ERROR_QUIET)
  if(EXISTS ${prefix}/.xvfb)
    file(READ ${prefix}/.xvfb xvfb)
    string(REGEX MATCH "^[0-9]+" pid "${xvfb}")
    if(pid)
      execute_process(COMMAND kill ${pid} OUTPUT_QUIET ERROR_QUIET)
    endif()
    file(REMOVE ${prefix}/.xvfb ${prefix}/.display)
  endif()
endfunction()
