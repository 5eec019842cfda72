#include "platform/win32_text.h"

#include <windows.h>

namespace quorvel {

std::string ToAnsi(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int wideLength = static_cast<int>(text.size());
  const int size =
      WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), wideLength, out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring FromAnsi(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int narrowLength = static_cast<int>(text.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), narrowLength, nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), narrowLength, out.data(), size);
  return out;
}

std::wstring ModuleFileName(void* module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring ExecutableDirectory() {
  std::wstring path = ModuleFileName(nullptr);
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

// Read as the system's string loader reads it, with the resource functions of kernel32 alone:
// the console companion starts without the window system's library. The table is kept in
// blocks of 16 counted strings, block id / 16 + 1.
std::wstring LoadResourceText(int id) {
  if (id < 0 || id > 0xFFFF) {
    return {};
  }
  const auto number = static_cast<unsigned>(id);
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC block = FindResourceW(module, MAKEINTRESOURCEW((number >> 4) + 1), RT_STRING);
  HGLOBAL loaded = block != nullptr ? LoadResource(module, block) : nullptr;
  const auto* entry =
      static_cast<const wchar_t*>(loaded != nullptr ? LockResource(loaded) : nullptr);
  if (entry == nullptr) {
    return {};
  }
  const wchar_t* const end = entry + SizeofResource(module, block) / sizeof(wchar_t);
  for (unsigned skip = number & 15; skip > 0 && entry < end; --skip) {
    entry += 1 + static_cast<size_t>(*entry);
  }
  if (entry >= end || static_cast<size_t>(end - entry - 1) < static_cast<size_t>(*entry)) {
    return {};
  }
  return std::wstring(entry + 1, static_cast<size_t>(*entry));
}

std::wstring SystemErrorText(unsigned long error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return text;
}

}  // namespace quorvel
