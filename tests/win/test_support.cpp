#include "test_support.h"

#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gtest/gtest.h"
#include "platform/win32_text.h"

namespace quorvel::test {

namespace {

// A test program that an exception ends says which, where and in which case, and ends with the
// exception's code: built with this compiler the framework catches none, and under Wine the
// process would wait in the system's debugger until the test's time-out, without a word on its
// output.
LONG WINAPI SayWhatEndedTheProgram(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
  HMODULE module = nullptr;
  char modulePath[MAX_PATH] = "?";
  if (GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<const char*>(record.ExceptionAddress), &module)) {
    GetModuleFileNameA(module, modulePath, MAX_PATH);
  }
  const char* moduleName = std::strrchr(modulePath, '\\');
  moduleName = moduleName != nullptr ? moduleName + 1 : modulePath;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  char line[1024];
  std::snprintf(
      line, sizeof line, "\ntest program: unhandled exception 0x%08lX at %s+0x%llx in %s.%s\n",
      static_cast<unsigned long>(record.ExceptionCode), moduleName,
      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record.ExceptionAddress) -
                                      reinterpret_cast<uintptr_t>(module)),
      test != nullptr ? test->test_suite_name() : "(no test)", test != nullptr ? test->name() : "");
  std::fflush(stdout);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written,
            nullptr);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Installed as the program's statics are made, before the first test; nothing runs the filter
// it replaces.
[[maybe_unused]] const bool kSaysWhatEndedIt =
    (SetUnhandledExceptionFilter(SayWhatEndedTheProgram), true);

}  // namespace

std::wstring BuildBinDirectory() { return ExecutableDirectory(); }

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  for (;;) {
    path_ = std::wstring(temp) + L"quorvel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(counter++);
    if (CreateDirectoryW(path_.c_str(), nullptr)) {
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot create a temp folder");
    }
  }
}

TempFolder::~TempFolder() {
  std::wstring from = path_;
  from.push_back(L'\0');  // the list ends with two NULs
  // A console program's output files stay open for a moment after it has ended (under Wine its
  // console host inherits them and ends a little later), and a file that is open is not deleted.
  WaitFor(
      [&] {
        SHFILEOPSTRUCTW operation{};
        operation.wFunc = FO_DELETE;
        operation.pFrom = from.c_str();
        operation.fFlags = FOF_NO_UI;
        SHFileOperationW(&operation);
        return !FileExists(path_);
      },
      5000);
}

void TempFolder::CopyFromBuild(const std::wstring& name, const std::wstring& as) const {
  const std::wstring source = BuildBinDirectory() + L"\\" + name;
  if (!CopyFileW(source.c_str(), File(as.empty() ? name : as).c_str(), FALSE)) {
    throw std::runtime_error("cannot copy a build output");
  }
}

CurrentFolderAndPath::CurrentFolderAndPath(const std::wstring& currentFolder,
                                           const std::wstring& pathFront) {
  previousFolder_.resize(MAX_PATH);
  previousFolder_.resize(GetCurrentDirectoryW(MAX_PATH, previousFolder_.data()));
  previousPath_.resize(32767);
  previousPath_.resize(GetEnvironmentVariableW(L"PATH", previousPath_.data(), 32767));
  if (!currentFolder.empty() && !SetCurrentDirectoryW(currentFolder.c_str())) {
    throw std::runtime_error("cannot change the current folder");
  }
  if (!pathFront.empty()) {
    SetEnvironmentVariableW(L"PATH", (pathFront + L";" + previousPath_).c_str());
  }
}

CurrentFolderAndPath::~CurrentFolderAndPath() {
  SetCurrentDirectoryW(previousFolder_.c_str());
  SetEnvironmentVariableW(L"PATH", previousPath_.c_str());
}

std::wstring LoadedModulePath(const wchar_t* name) {
  HMODULE module = GetModuleHandleW(name);
  if (module == nullptr) {
    return {};
  }
  wchar_t path[MAX_PATH] = {};
  return std::wstring(path, GetModuleFileNameW(module, path, MAX_PATH));
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const std::wstring& path) {
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
  }
  return lines;
}

DWORD ScaledTimeout(DWORD ms) {
  static const DWORD scale = [] {
    wchar_t value[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"QUORVEL_TIMEOUT_SCALE", value, 16);
    const unsigned long parsed = length > 0 && length < 16 ? wcstoul(value, nullptr, 10) : 0;
    return parsed >= 1 && parsed <= 1000 ? static_cast<DWORD>(parsed) : DWORD{1};
  }();
  const ULONGLONG scaled = static_cast<ULONGLONG>(ms) * scale;
  // INFINITE stays infinite; nothing else may reach it.
  return ms == INFINITE ? INFINITE : static_cast<DWORD>(std::min<ULONGLONG>(scaled, INFINITE - 1));
}

double NowMs() {
  static const double ticksPerMs = [] {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) / ticksPerMs;
}

}  // namespace quorvel::test
