// System functions bound by name at run time instead of imported: those newer than the oldest
// system the programs support, and those of libraries a program loads only when it needs them
// (so that a start that does not need them does not bind them and the libraries they bring).
//
// A table of them is a struct declared from one X-macro list, X(library, function, pointer type),
// each function bound by its own name from its library:
//
//   #define QUORVEL_SHELL_FUNCTIONS(X) X(L"shell32.dll", SHGetFolderPathW, FolderPathFn)
//   struct ShellApi {
//     QUORVEL_SYSTEM_FUNCTIONS(QUORVEL_SHELL_FUNCTIONS)
//   };
//
// Header-only, so that the stand-in library binds its own the same way.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#define QUORVEL_SYSTEM_FUNCTION_FIELD(library, function, type) \
  std::type_identity_t<type> function = nullptr;
#define QUORVEL_SYSTEM_FUNCTION_VISIT(library, function, type) visit(library, function, #function);

// A null entry per function, and ForEachFunction(visit), which calls visit(library, entry, name)
// for each in the list's order.
#define QUORVEL_SYSTEM_FUNCTIONS(LIST)  \
  LIST(QUORVEL_SYSTEM_FUNCTION_FIELD)   \
  template <typename Visit>             \
  void ForEachFunction(Visit&& visit) { \
    LIST(QUORVEL_SYSTEM_FUNCTION_VISIT) \
  }

namespace quorvel {

// A library of the system by its full path in the system folder, whatever the library search
// allows; null when it cannot be loaded. It stays loaded for the program's life.
inline HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t folder[MAX_PATH] = {};
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    return nullptr;
  }
  const std::wstring path = std::wstring(folder, length) + L"\\" + name;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Binds `entry` to the export `name` of `module`; false, with a null entry, where it is missing
// (or the module is: null).
template <typename Fn>
bool BindExport(HMODULE module, Fn& entry, const char* name) {
  entry = module == nullptr
              ? nullptr
              : reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  return entry != nullptr;
}

namespace system_library_detail {

// Each library of a table is looked for once, however many of its functions the table has.
template <typename Table, typename FindModule>
bool BindEach(Table& table, FindModule findModule) {
  std::vector<std::pair<const wchar_t*, HMODULE>> modules;
  bool all = true;
  table.ForEachFunction([&](const wchar_t* library, auto& entry, const char* name) {
    HMODULE module = nullptr;
    bool known = false;
    for (const auto& [seen, found] : modules) {
      if (std::wcscmp(seen, library) == 0) {
        module = found;
        known = true;
      }
    }
    if (!known) {
      module = findModule(library);
      modules.emplace_back(library, module);
    }
    all = BindExport(module, entry, name) && all;
  });
  return all;
}

}  // namespace system_library_detail

// Binds every function of `table` from its library, loaded from the system folder (never the
// current folder or PATH). A function or library that is missing leaves its entries null; true
// where every one was bound.
template <typename Table>
bool BindFromSystemFolder(Table& table) {
  return system_library_detail::BindEach(table, LoadSystemLibrary);
}

// The same from libraries the process has loaded already; nothing is loaded.
template <typename Table>
bool BindFromLoaded(Table& table) {
  return system_library_detail::BindEach(table, GetModuleHandleW);
}

// `Table` bound from the system folder on first use and kept for the program's life; null where
// any of its libraries or functions is missing.
template <typename Table>
const Table* BoundWholeFromSystemFolder() {
  static const Table* const bound = []() -> const Table* {
    static Table table;
    return BindFromSystemFolder(table) ? &table : nullptr;
  }();
  return bound;
}

}  // namespace quorvel
