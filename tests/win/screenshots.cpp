// Opens both windows in every language and saves what the screen shows of them as BMP files:
//   quorvel_screenshots.exe OUTPUT_FOLDER
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "present_port.h"
#include "test_support.h"
#include "ui_driver.h"
#include "windows/control_ids.h"

namespace {

using namespace quorvel;
using namespace quorvel::control_id;

bool SaveScreenImage(const RECT& rect, const std::wstring& path) {
  const int width = rect.right - rect.left;
  const int height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  SelectObject(memory, previous);

  const DWORD stride = static_cast<DWORD>(((width * 3) + 3) & ~3);
  const DWORD imageSize = stride * static_cast<DWORD>(height);
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + imageSize;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof(file));
  bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(BITMAPINFOHEADER));
  bytes.append(static_cast<const char*>(bits), imageSize);
  test::WriteBytes(path, bytes);

  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return true;
}

bool SaveWindowImage(HWND window, const std::wstring& path) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return SaveScreenImage(rect, path);
}

struct ShownPort {
  int number;
  const wchar_t* friendlyName;
};

// The set-up window with its port list open on a PC with these ports, the last entry chosen.
bool ShootPortList(const std::wstring& path, const std::wstring& option,
                   std::initializer_list<ShownPort> ports) {
  std::vector<std::unique_ptr<test::PresentPort>> present;
  for (const ShownPort& port : ports) {
    present.push_back(std::make_unique<test::PresentPort>(port.number, port.friendlyName));
  }
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvel.exe");
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  test::ProgramRun run(folder.File(L"quorvel.exe"), option, folder.Path());
  HWND comSet = run.WaitForWindow(kComSetClass);
  if (comSet == nullptr || !std::all_of(present.begin(), present.end(),
                                        [](const auto& port) { return port->Ready(); })) {
    return false;
  }
  HWND list = test::Control(comSet, kCmbPort);
  SetForegroundWindow(comSet);
  SetCursorPos(0, 0);  // or the entry under the pointer is lit, not the chosen one
  SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(SendMessageW(list, CB_GETCOUNT, 0, 0) - 1),
               0);
  SendMessageW(list, CB_SHOWDROPDOWN, TRUE, 0);
  Sleep(700);
  // The open list is a window of its own, of the program's thread; asking the list for it would
  // hand a pointer to another process.
  RECT shown{};
  GetWindowRect(comSet, &shown);
  const DWORD thread = GetWindowThreadProcessId(comSet, nullptr);
  for (HWND dropped = FindWindowExW(nullptr, nullptr, L"ComboLBox", nullptr); dropped != nullptr;
       dropped = FindWindowExW(nullptr, dropped, L"ComboLBox", nullptr)) {
    if (IsWindowVisible(dropped) && GetWindowThreadProcessId(dropped, nullptr) == thread) {
      RECT rect{};
      GetWindowRect(dropped, &rect);
      UnionRect(&shown, &shown, &rect);
    }
  }
  SaveScreenImage(shown, path);
  SendMessageW(list, CB_SHOWDROPDOWN, FALSE, 0);
  PostMessageW(comSet, WM_CLOSE, 0, 0);
  return run.WaitForExit() == 0;
}

bool Shoot(const std::wstring& outDir, const std::wstring& option, const std::wstring& name) {
  test::TempFolder folder;
  folder.CopyFromBuild(L"quorvel.exe");
  folder.CopyFromBuild(L"ZVNTCOM.DLL");
  // The axis takes a new response delay but does not keep it: the notice that says so.
  test::WriteBytes(folder.File(L"zvntsim.cfg"), "setup 2500 ms\nnot-stored 12\n");
  test::ProgramRun run(folder.File(L"quorvel.exe"), option, folder.Path());
  HWND comSet = run.WaitForWindow(kComSetClass);
  if (comSet == nullptr) {
    return false;
  }
  Sleep(700);
  SaveWindowImage(comSet, outDir + L"\\comset-" + name + L".bmp");
  test::Click(test::Control(comSet, kCmdOK));
  Sleep(1200);
  SaveWindowImage(comSet, outDir + L"\\searching-" + name + L".bmp");
  HWND axisWindow = run.WaitForWindow(kQuorvel1Class);
  if (axisWindow == nullptr) {
    return false;
  }
  Sleep(700);
  SaveWindowImage(axisWindow, outDir + L"\\axis-" + name + L".bmp");
  test::SetText(test::Control(axisWindow, kTextRtim), L"30");
  test::Click(test::Control(axisWindow, kSetRtim));
  HWND notice = run.WaitForMessageBox();
  if (notice == nullptr) {
    return false;
  }
  Sleep(500);
  SaveWindowImage(notice, outDir + L"\\not-kept-" + name + L".bmp");
  test::PressOK(notice);
  run.WaitUntilHidden(notice);
  test::Click(test::Control(axisWindow, kCmdExit));
  return run.WaitForExit() == 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: quorvel_screenshots OUTPUT_FOLDER\n", stderr);
    return 2;
  }
  const std::wstring outDir = argv[1];
  bool ok = true;
  for (const auto& [option, name] :
       {std::pair{L"-E", L"en"}, std::pair{L"-J", L"ja"}, std::pair{L"-C", L"zh"}}) {
    if (!Shoot(outDir, option, name)) {
      std::fprintf(stderr, "screenshots: the %ls windows did not open\n", name);
      ok = false;
    }
  }
  // USB adapters on COM3 and COM12; then adapters named on Japanese and Chinese Windows, on COM7
  // and COM200, in Japanese.
  if (!ShootPortList(outDir + L"\\ports-en.bmp", L"-E",
                     {{3, L"USB Serial Port (COM3)"}, {12, L"USB-RS485 Adapter (COM12)"}}) ||
      !ShootPortList(outDir + L"\\ports-names-ja.bmp", L"-J",
                     {{7, L"USB シリアル ポート (COM7)"}, {200, L"USB 串行端口 (COM200)"}})) {
    std::fputs("screenshots: the port list did not open\n", stderr);
    ok = false;
  }
  return ok ? 0 : 1;
}
