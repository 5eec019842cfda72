// A library with the bus library's name and all its exports that cannot load without its helper
// library (ZVNTHELP.DLL): where the helper is found shows where a library's own libraries are
// looked for.
#include <cstdint>

extern "C" {
__declspec(dllimport) int zvnt_helper_answer();

int32_t __stdcall reopen_zvnt() { return zvnt_helper_answer(); }
int32_t __stdcall init_zvnt_config(const char*, int32_t, int32_t, int32_t, int32_t, int32_t*) {
  return 0;
}
int32_t __stdcall get_zvnt_state() { return 0; }
int32_t __stdcall get_axes(int16_t*) { return 0; }
int32_t __stdcall close_zvnt_brk() { return 1; }
int32_t __stdcall memcmd_form1(const char*, int32_t, int32_t, int32_t, uint8_t*, int32_t*) {
  return 0;
}
int32_t __stdcall memcmd_form3(const char*, int32_t, int32_t, int32_t, int32_t*, int32_t*) {
  return 0;
}
int32_t __stdcall read_svmem(int32_t, int32_t, int32_t*) { return 0; }
int32_t __stdcall write_svmem(int32_t, int32_t, int32_t*) { return 0; }
int32_t __stdcall load_param(int32_t) { return 0; }
int32_t __stdcall cmd_unform(int32_t, int32_t, const char*, int32_t*, int32_t*) { return 0; }
int32_t __stdcall exchg_2axes(int32_t, int32_t) { return 0; }
}
