option(QUORVEL_WERROR "Treat compiler warnings as errors" OFF)
option(QUORVEL_SANITIZE "Build with AddressSanitizer and UBSan (native only)" OFF)
option(QUORVEL_FUZZ "Build only the libFuzzer targets (clang, native only)" OFF)

add_library(quorvel_warnings INTERFACE)
target_compile_options(quorvel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
  $<$<BOOL:${QUORVEL_WERROR}>:-Werror>)

if(QUORVEL_FUZZ)
  # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
elseif(QUORVEL_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WIN32)
  # The program and its DLLs must need nothing beyond the system's own DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
  add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

if(WIN32)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections $<$<NOT:$<CONFIG:Debug>>:-s>)
  # Each section starts on a page in the file as in memory, so a loader can map an image straight
  # from its file instead of reading it in section by section: under Wine the stand-in library
  # loads in 1.5 ms instead of 6. It costs up to a page of padding per section.
  add_link_options(-Wl,--file-alignment,4096)
endif()
