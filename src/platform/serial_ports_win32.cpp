#include "platform/serial_ports_win32.h"

#include <windows.h>
#include <setupapi.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/late_bound_win32.h"
#include "platform/unique_handle_win32.h"
#include "platform/win32_text.h"

namespace quorvel {
namespace {

// The device setup class of serial and parallel ports.
constexpr GUID kPortsClass = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

// The registry functions the port list reads with, from the system folder when the ports are first
// read: the console companion's other commands start without advapi32 and the libraries it
// brings. Null where the library or one of the functions is missing.
#define QUORVEL_REGISTRY_FUNCTIONS(X)                                                              \
  X(L"advapi32.dll", RegOpenKeyExW,                                                                \
    LSTATUS(WINAPI*)(HKEY key, const wchar_t* subKey, DWORD options, REGSAM access, HKEY* opened)) \
  X(L"advapi32.dll", RegQueryValueExW,                                                             \
    LSTATUS(WINAPI*)(HKEY key, const wchar_t* value, DWORD* reserved, DWORD* type, BYTE* data,     \
                     DWORD* bytes))                                                                \
  X(L"advapi32.dll", RegEnumValueW,                                                                \
    LSTATUS(WINAPI*)(HKEY key, DWORD index, wchar_t * name, DWORD * nameLength, DWORD * reserved,  \
                     DWORD * type, BYTE * data, DWORD * bytes))                                    \
  X(L"advapi32.dll", RegCloseKey, LSTATUS(WINAPI*)(HKEY key))

struct RegistryApi {
  QUORVEL_SYSTEM_FUNCTIONS(QUORVEL_REGISTRY_FUNCTIONS)
};

const RegistryApi* Registry() { return BoundWholeFromSystemFolder<RegistryApi>(); }

std::wstring ReadString(const RegistryApi& registry, HKEY key, const wchar_t* value) {
  DWORD type = 0;
  DWORD bytes = 0;
  if (registry.RegQueryValueExW(key, value, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
      type != REG_SZ || bytes == 0 || bytes > 4096) {
    return {};
  }
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (registry.RegQueryValueExW(key, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                                &bytes) != ERROR_SUCCESS) {
    return {};
  }
  text.resize(wcsnlen(text.c_str(), text.size()));
  return text;
}

// The numbers the device map lists: every present port, whatever its driver.
std::map<int, std::wstring> PortsInDeviceMap(const RegistryApi& registry) {
  std::map<int, std::wstring> ports;
  HKEY key = nullptr;
  if (registry.RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ,
                             &key) != ERROR_SUCCESS) {
    return ports;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t name[256];
    DWORD nameLength = 256;
    wchar_t data[64] = {};
    DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = registry.RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                               reinterpret_cast<BYTE*>(data), &dataBytes);
    if (status == ERROR_NO_MORE_ITEMS) {
      break;
    }
    if (status == ERROR_SUCCESS && type == REG_SZ) {
      const int number = ComPortNumber(data);
      if (number > 0) {
        ports.emplace(number, L"");
      }
    }
  }
  registry.RegCloseKey(key);
  return ports;
}

// Friendly names of the port devices that are present, by port number.
void AddFriendlyNames(const RegistryApi& registry, std::map<int, std::wstring>& ports) {
  const DeviceSetupApi* setup = DeviceSetup();
  if (setup == nullptr) {
    return;
  }
  HDEVINFO devices = setup->SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) {
    return;
  }
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(device);
  for (DWORD index = 0; setup->SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    HKEY key =
        setup->SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
      continue;
    }
    const int number = ComPortNumber(ReadString(registry, key, L"PortName"));
    registry.RegCloseKey(key);
    const auto port = ports.find(number);
    if (port == ports.end()) {
      continue;
    }
    wchar_t name[256] = {};
    if (setup->SetupDiGetDeviceRegistryPropertyW(devices, &device, SPDRP_FRIENDLYNAME, nullptr,
                                                 reinterpret_cast<BYTE*>(name),
                                                 sizeof(name) - sizeof(wchar_t), nullptr)) {
      port->second = WithoutPortSuffix(name, number);
    }
  }
  setup->SetupDiDestroyDeviceInfoList(devices);
}

std::vector<SerialPort> ReadPorts(bool withNames) {
  const RegistryApi* registry = Registry();
  if (registry == nullptr) {
    return {};
  }
  std::map<int, std::wstring> ports = PortsInDeviceMap(*registry);
  if (withNames) {
    AddFriendlyNames(*registry, ports);
  }
  std::vector<SerialPort> list;
  for (const auto& [number, name] : ports) {
    list.push_back({number, name});
  }
  return list;
}

}  // namespace

std::wstring WithoutPortSuffix(std::wstring_view friendlyName, int number) {
  const std::wstring suffix = L" (COM" + std::to_wstring(number) + L")";
  if (friendlyName.size() > suffix.size() &&
      friendlyName.substr(friendlyName.size() - suffix.size()) == suffix) {
    friendlyName.remove_suffix(suffix.size());
  }
  return std::wstring(friendlyName);
}

bool PortListReadable() { return Registry() != nullptr; }

std::vector<SerialPort> SystemSerialPorts::Present() { return ReadPorts(true); }

std::vector<SerialPort> SystemSerialPorts::PresentNumbers() { return ReadPorts(false); }

// ERROR_NO_SUCH_DEVICE, which mingw-w64's headers lack.
constexpr unsigned long kErrorNoSuchDevice = 433;

PortAccess PortAccessOf(unsigned long error) {
  switch (error) {
    case ERROR_SUCCESS:
      return PortAccess::Opens;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    // An adapter pulled out while it was being opened: its driver answers so while the system
    // removes the device.
    case ERROR_DEV_NOT_EXIST:
    case kErrorNoSuchDevice:
    case ERROR_DEVICE_REMOVED:
      return PortAccess::Missing;
    // Windows' serial driver says "access denied" for a port another program holds; other
    // devices behind a COM name say "sharing violation".
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return PortAccess::InUse;
    default:
      return PortAccess::Failed;
  }
}

PortCheck OpenPortAlone(int number) {
  if (number < 1 || number > kHighestComPort) {
    return {PortAccess::Missing, ERROR_FILE_NOT_FOUND, {}};
  }
  // The device name form, which reaches every port number (COM10 and above included).
  const std::wstring device = L"\\\\.\\COM" + std::to_wstring(number);
  const UniqueHandle port(CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
  if (!port) {
    const DWORD error = GetLastError();
    std::wstring text = SystemErrorText(error);
    while (!text.empty() &&
           (text.back() == L'.' || text.back() == L'\u3002' || text.back() == L' ')) {
      text.pop_back();
    }
    return {PortAccessOf(error), static_cast<uint32_t>(error), std::move(text)};
  }
  return {};
}

PortCheck SystemSerialPorts::TryOpen(int number) { return OpenPortAlone(number); }

std::unique_ptr<PendingOpen> SystemSerialPorts::StartOpen(int number) {
  return OpenOnThread([number] { return OpenPortAlone(number); });
}

}  // namespace quorvel
