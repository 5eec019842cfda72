#include "present_port.h"

namespace quorvel::test {
namespace {

constexpr GUID kPortsClass = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
constexpr const wchar_t* kDeviceMap = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

bool SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

PresentPort::PresentPort(int number, const std::wstring& friendlyName)
    : valueName_(L"\\Device\\QuorvelTestSerial" + std::to_wstring(number)) {
  const std::wstring port = L"COM" + std::to_wstring(number);
  HKEY map = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDeviceMap, 0, nullptr, REG_OPTION_VOLATILE,
                      KEY_SET_VALUE, nullptr, &map, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const bool listed = SetString(map, valueName_.c_str(), port);
  RegCloseKey(map);
  if (!listed) {
    return;
  }
  if (friendlyName.empty()) {
    ready_ = true;
    return;
  }
  devices_ = SetupDiCreateDeviceInfoList(&kPortsClass, nullptr);
  if (devices_ == INVALID_HANDLE_VALUE) {
    return;
  }
  device_.cbSize = sizeof(device_);
  if (!SetupDiCreateDeviceInfoW(devices_, L"QuorvelTestPort", &kPortsClass, friendlyName.c_str(),
                                nullptr, DICD_GENERATE_ID, &device_) ||
      !SetupDiRegisterDeviceInfo(devices_, &device_, 0, nullptr, nullptr, nullptr)) {
    return;
  }
  hasDevice_ = true;
  const DWORD bytes = static_cast<DWORD>((friendlyName.size() + 1) * sizeof(wchar_t));
  if (!SetupDiSetDeviceRegistryPropertyW(devices_, &device_, SPDRP_FRIENDLYNAME,
                                         reinterpret_cast<const BYTE*>(friendlyName.c_str()),
                                         bytes)) {
    return;
  }
  HKEY parameters =
      SetupDiCreateDevRegKeyW(devices_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV, nullptr, nullptr);
  if (parameters == INVALID_HANDLE_VALUE) {
    return;
  }
  ready_ = SetString(parameters, L"PortName", port);
  RegCloseKey(parameters);
}

PresentPort::~PresentPort() {
  HKEY map = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kDeviceMap, 0, KEY_SET_VALUE, &map) == ERROR_SUCCESS) {
    RegDeleteValueW(map, valueName_.c_str());
    RegCloseKey(map);
  }
  if (hasDevice_) {
    SetupDiRemoveDevice(devices_, &device_);
  }
  if (devices_ != INVALID_HANDLE_VALUE) {
    SetupDiDestroyDeviceInfoList(devices_);
  }
}

}  // namespace quorvel::test
