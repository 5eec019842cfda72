# quorvel_windows_architectures(<this-var> <other-var>) sets each to x86_64 or i686: the
# architecture this build's compiler targets and the other one (whose MinGW-w64 tools are named
# <arch>-w64-mingw32-*). Call it after project() has enabled C or C++.
#
# The answer comes from the compiler (the size of its pointers), never from
# CMAKE_SYSTEM_PROCESSOR: only a toolchain file makes that follow the target. A native build on
# Windows gets the processor as Windows names it to the CMake process (AMD64, x86), whichever
# compiler it runs, so MSYS2's MINGW64 shell reports AMD64 for an x86_64 compiler.
function(quorvel_windows_architectures this_var other_var)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(this x86_64)
    set(other i686)
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(this i686)
    set(other x86_64)
  else()
    message(FATAL_ERROR "The target's pointer size is unknown (CMAKE_SIZEOF_VOID_P is "
      "'${CMAKE_SIZEOF_VOID_P}'): call quorvel_windows_architectures after project() has "
      "enabled C or C++")
  endif()
  set(${this_var} ${this} PARENT_SCOPE)
  set(${other_var} ${other} PARENT_SCOPE)
endfunction()
