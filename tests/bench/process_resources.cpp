#include "process_resources.h"

#include <psapi.h>
#include <winternl.h>

#include <vector>

namespace quorvel::bench {

namespace {

std::string gdiSource = "GetGuiResources";
std::string userSource = "GetGuiResources";
std::string handleSource = "GetProcessHandleCount";
std::string privateSource = "PrivateUsage";

// The handle list of the whole system (NtQuerySystemInformation, class 16), as it comes.
struct SystemHandle {
  USHORT processId;
  USHORT backTraceIndex;
  UCHAR objectType;
  UCHAR attributes;
  USHORT handle;
  PVOID object;
  ACCESS_MASK access;
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr NTSTATUS kInfoLengthMismatch = static_cast<NTSTATUS>(0xC0000004);

uint64_t CountHandlesInSystemList(DWORD processId) {
  using QueryFn = NTSTATUS(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  static const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) {
    return 0;
  }
  std::vector<unsigned char> buffer(1 << 20);
  ULONG length = 0;
  NTSTATUS status;
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &length)) == kInfoLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status != 0) {
    return 0;
  }
  const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
  const auto* handles = reinterpret_cast<const SystemHandle*>(buffer.data() + sizeof(ULONG_PTR));
  uint64_t found = 0;
  for (ULONG i = 0; i < count; ++i) {
    found += handles[i].processId == static_cast<USHORT>(processId) ? 1u : 0u;
  }
  return found;
}

// Wine keeps each process's GDI objects in a table that the process's PEB points to (the field
// Windows calls GdiSharedHandleTable): 65536 entries of 24 bytes, the object type in byte 14,
// 0 for a free entry.
constexpr size_t kGdiEntries = 65536;
constexpr size_t kGdiEntrySize = 24;
constexpr size_t kGdiTypeOffset = 14;
constexpr size_t kPebGdiTableOffset = sizeof(void*) == 8 ? 0xF8 : 0x94;

const char* GdiKindName(unsigned char type) {
  switch (type) {
    case 0x01:
      return "DC";
    case 0x04:
      return "region";
    case 0x05:
      return "bitmap";
    case 0x08:
      return "palette";
    case 0x0A:
      return "font";
    case 0x10:
      return "brush";
    case 0x30:
      return "pen";
    default:
      return "other";
  }
}

void CountGdiTableEntries(HANDLE process, ProcessResources& figures) {
  PROCESS_BASIC_INFORMATION basic{};
  ULONG length = 0;
  if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof(basic), &length) !=
      0) {
    return;
  }
  void* table = nullptr;
  SIZE_T read = 0;
  if (!ReadProcessMemory(
          process,
          reinterpret_cast<const unsigned char*>(basic.PebBaseAddress) + kPebGdiTableOffset, &table,
          sizeof(table), &read) ||
      table == nullptr) {
    return;
  }
  std::vector<unsigned char> entries(kGdiEntries * kGdiEntrySize);
  if (!ReadProcessMemory(process, table, entries.data(), entries.size(), &read)) {
    return;
  }
  figures.gdiObjects = 0;
  for (size_t offset = 0; offset + kGdiEntrySize <= read; offset += kGdiEntrySize) {
    const unsigned char type = entries[offset + kGdiTypeOffset];
    if (type != 0) {
      ++figures.gdiObjects;
      ++figures.gdiKinds[GdiKindName(type)];
    }
  }
}

struct WindowCount {
  DWORD processId;
  uint64_t windows;
};

BOOL CALLBACK CountChild(HWND, LPARAM lParam) {
  ++reinterpret_cast<WindowCount*>(lParam)->windows;
  return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND hwnd, LPARAM lParam) {
  auto* count = reinterpret_cast<WindowCount*>(lParam);
  DWORD processId = 0;
  GetWindowThreadProcessId(hwnd, &processId);
  if (processId == count->processId) {
    ++count->windows;
    EnumChildWindows(hwnd, CountChild, lParam);
  }
  return TRUE;
}

// The USER objects a leak would pile up: the process's windows, top-level, child and
// message-only.
uint64_t CountWindows(DWORD processId) {
  WindowCount count{processId, 0};
  EnumWindows(CountTopLevel, reinterpret_cast<LPARAM>(&count));
  HWND messageOnly = nullptr;
  while ((messageOnly = FindWindowExW(HWND_MESSAGE, messageOnly, nullptr, nullptr)) != nullptr) {
    CountTopLevel(messageOnly, reinterpret_cast<LPARAM>(&count));
  }
  return count.windows;
}

}  // namespace

ProcessResources MeasureProcess(HANDLE process) {
  const DWORD processId = GetProcessId(process);
  ProcessResources figures;
  figures.gdiObjects = GetGuiResources(process, GR_GDIOBJECTS);
  if (figures.gdiObjects == 0) {
    CountGdiTableEntries(process, figures);
    gdiSource = "the process's GDI handle table";
  }
  figures.userObjects = GetGuiResources(process, GR_USEROBJECTS);
  if (figures.userObjects == 0) {
    figures.userObjects = CountWindows(processId);
    userSource = "its windows, counted";
  }
  DWORD handles = 0;
  if (GetProcessHandleCount(process, &handles) && handles != 0) {
    figures.handles = handles;
  } else {
    figures.handles = CountHandlesInSystemList(processId);
    handleSource = "the system's handle list";
  }
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof(memory);
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory),
                           sizeof(memory))) {
    figures.workingSet = memory.WorkingSetSize;
    figures.privateBytes = memory.PrivateUsage;
    if (figures.privateBytes == 0) {
      // The commit charge, which is the same figure by definition.
      figures.privateBytes = memory.PagefileUsage;
      privateSource = "PagefileUsage";
    }
  }
  return figures;
}

std::string Sources() {
  return "GDI: " + gdiSource + "; USER: " + userSource + "; handles: " + handleSource +
         "; private bytes: " + privateSource;
}

}  // namespace quorvel::bench
