#include "port_access_win32.h"

#include <windows.h>

#include <string>
#include <utility>

#include "platform/unique_handle_win32.h"
#include "raise_win32.h"

namespace zvntsim {
namespace {

class Win32HeldPort final : public HeldPort {
 public:
  explicit Win32HeldPort(quorvel::UniqueHandle handle) : handle_(std::move(handle)) {}

 private:
  quorvel::UniqueHandle handle_;
};

struct ReleaseJob {
  std::unique_ptr<HeldPort> port;
  LateRelease release;
  std::function<void(std::string_view)> note;
  HMODULE library = nullptr;  // the thread's own reference to this DLL
};

void runRelease(ReleaseJob& job) {
  Sleep(static_cast<DWORD>(job.release.delay.count()));
  if (job.release.crash) {
    job.note(job.release.note);
    raiseInside(*job.release.crash);
  }
  job.port.reset();
  job.note(job.release.note);
}

// The thread holds a reference to the DLL and drops it as its very last step: a program that
// frees the library meanwhile does not unload the code under the waiting thread, and nobody ever
// waits for the thread (not in DllMain, under the loader lock, nor anywhere else). If the process
// ends first, the system ends the thread and closes the port.
DWORD WINAPI releaseThread(void* parameter) {
  std::unique_ptr<ReleaseJob> job(static_cast<ReleaseJob*>(parameter));
  runRelease(*job);
  const HMODULE library = job->library;
  job.reset();
  FreeLibraryAndExitThread(library, 0);
}

class Win32PortAccess final : public PortAccess {
 public:
  explicit Win32PortAccess(std::function<void(std::string_view)> note) : note_(std::move(note)) {}

  PortOpening open(int port) override {
    const std::wstring path = L"\\\\.\\COM" + std::to_wstring(port + 1);
    quorvel::UniqueHandle handle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
    if (!handle) return {nullptr, GetLastError()};
    return {std::make_unique<Win32HeldPort>(std::move(handle)), 0};
  }

  void releaseLater(std::unique_ptr<HeldPort> port, LateRelease release) override {
    auto job = std::make_unique<ReleaseJob>();
    job->port = std::move(port);
    job->release = std::move(release);
    job->note = note_;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(&releaseThread), &job->library)) {
      return;  // the port is let go at once
    }
    const quorvel::UniqueHandle thread(
        CreateThread(nullptr, 0, releaseThread, job.get(), 0, nullptr));
    if (!thread) {
      FreeLibrary(job->library);
      return;
    }
    job.release();
  }

 private:
  std::function<void(std::string_view)> note_;
};

}  // namespace

std::unique_ptr<PortAccess> makeWin32PortAccess(std::function<void(std::string_view)> note) {
  return std::make_unique<Win32PortAccess>(std::move(note));
}

}  // namespace zvntsim
