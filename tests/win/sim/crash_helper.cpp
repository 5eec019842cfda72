// A program whose end the stand-in's tests watch from outside, for what a test process cannot
// live through: it loads the ZVNTCOM.DLL beside itself and does one thing with it.
//   crash_helper load-param         calls _load_param@4 (the config makes it raise)
//   crash_helper close-and-wait COMn  a session on COMn, then waits for the release thread
//   crash_helper close-and-end COMn   a session on COMn, then ends while the port is still held
//   crash_helper close-free-and-end COMn   the same, with the library freed before the end
// The first of the exceptions the stand-in raises ends the process with its code as the exit code,
// seen before any handler of the library or the runtime.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bus/zvnt_library.h"
#include "win/sim/crash_helper.h"

namespace {

LONG CALLBACK endWithTheCode(EXCEPTION_POINTERS* exception) {
  const DWORD code = exception->ExceptionRecord->ExceptionCode;
  for (const DWORD raised : quorvel::test::kStandInExceptionCodes) {
    if (code == raised) TerminateProcess(GetCurrentProcess(), code);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

std::wstring ownFolder() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

void session(const quorvel::ZvntApi& api, const std::string& port) {
  int32_t searchTable[17] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
  api.reopen_zvnt();
  for (int pass = 0; pass < 1000; ++pass) {
    if (api.init_zvnt_config(port.c_str(), 20, 3, 0, 0, searchTable) == quorvel::kZvntOk) break;
    if (api.get_zvnt_state() == quorvel::kZvntStateNoConnection) break;
  }
  api.close_zvnt_brk();
}

}  // namespace

int main(int argc, char** argv) {
  using quorvel::test::kHelperCameBack;
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  AddVectoredExceptionHandler(1, endWithTheCode);
  if (argc < 2) return quorvel::test::kHelperMisused;
  quorvel::ZvntLibrary library;
  if (library.Load(ownFolder()).status != quorvel::ZvntLoadStatus::Loaded) {
    return quorvel::test::kHelperMisused;
  }
  const quorvel::ZvntApi& api = library.Api();
  const std::string what = argv[1];
  if (what == "load-param") {
    api.load_param(0);
    return kHelperCameBack;
  }
  if (argc < 3) return quorvel::test::kHelperMisused;
  session(api, argv[2]);
  if (what == "close-and-wait") {
    Sleep(quorvel::test::kHelperWaitMs);
    return kHelperCameBack;
  }
  if (what == "close-and-end") {
    // Straight out, past the library's unloading by ZvntLibrary: as a program that just ends.
    std::exit(quorvel::test::kHelperEnded);
  }
  if (what == "close-free-and-end") return quorvel::test::kHelperEnded;
  return quorvel::test::kHelperMisused;
}
