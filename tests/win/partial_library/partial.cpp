// A library with the bus library's name that lacks most of its exports.
#include <cstdint>

extern "C" {
int32_t __stdcall reopen_zvnt() { return 1; }
int32_t __stdcall init_zvnt_config(const char*, int32_t, int32_t, int32_t, int32_t, int32_t*) {
  return 0;
}
int32_t __stdcall get_zvnt_state() { return 0; }
}
