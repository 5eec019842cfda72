// Opens both windows in every language and saves what the screen shows of them as BMP files,
// then both windows in high contrast:
//   quorvel_screenshots.exe OUTPUT_FOLDER
// Run in a Wine prefix set to another scale, the windows in English and Japanese only, named
// after that scale:
//   quorvel_screenshots.exe OUTPUT_FOLDER --scaled 200
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "in_process_windows.h"
#include "present_port.h"
#include "program_folder.h"
#include "test_support.h"
#include "ui_driver.h"
#include "windows/com_set_win32.h"
#include "windows/control_ids.h"
#include "windows/quorvel1_win32.h"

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

// A search on COM3, where the bus sets up and no axis answers: the set-up window after the failure
// box, saying why under the port list. Of the reasons, this one's text is the longest in Japanese.
bool ShootFailedSearch(const std::wstring& outDir, const std::wstring& option,
                       const std::wstring& name) {
  const test::ProgramFolder folder("setup 300 ms\n");
  auto run = folder.Start(option);
  HWND comSet = test::PressSet(*run, 2);
  if (comSet == nullptr) {
    return false;
  }
  test::CloseMessageBox(*run, 40000);
  HWND line = test::Control(comSet, kLblReason);
  if (!test::WaitFor([line] { return IsWindowVisible(line) != FALSE; })) {
    return false;
  }
  Sleep(700);
  SaveWindowImage(comSet, outDir + L"\\failed-" + name + L".bmp");
  PostMessageW(comSet, WM_CLOSE, 0, 0);
  return run->WaitForExit() == 0;
}

// Runs this process's windows for a while, as the program's loop would.
void Pump(DWORD ms) {
  const ULONGLONG end = GetTickCount64() + ms;
  while (GetTickCount64() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(10);
  }
}

// A scheme like Windows' "High Contrast Black", for the time of the pictures: the whole desktop
// takes it, so it is put back.
class HighContrastScheme {
 public:
  HighContrastScheme() {
    for (const auto& [index, colour] : kScheme) {
      colours_.push_back(std::make_unique<test::SystemColour>(index, colour));
    }
  }

 private:
  static constexpr std::pair<int, COLORREF> kScheme[] = {
      {COLOR_WINDOW, RGB(0, 0, 0)},
      {COLOR_WINDOWTEXT, RGB(255, 255, 255)},
      {COLOR_BTNFACE, RGB(0, 0, 0)},
      {COLOR_BTNTEXT, RGB(255, 255, 255)},
      {COLOR_3DHILIGHT, RGB(255, 255, 255)},
      {COLOR_3DLIGHT, RGB(255, 255, 255)},
      {COLOR_3DSHADOW, RGB(255, 255, 255)},
      {COLOR_3DDKSHADOW, RGB(255, 255, 255)},
      {COLOR_HIGHLIGHT, RGB(26, 235, 255)},
      {COLOR_HIGHLIGHTTEXT, RGB(0, 0, 0)},
      {COLOR_GRAYTEXT, RGB(63, 242, 0)},
      {COLOR_ACTIVECAPTION, RGB(255, 255, 0)},
      {COLOR_CAPTIONTEXT, RGB(0, 0, 0)},
      {COLOR_GRADIENTACTIVECAPTION, RGB(255, 255, 0)},
      {COLOR_WINDOWFRAME, RGB(255, 255, 255)},
      {COLOR_ACTIVEBORDER, RGB(255, 255, 255)},
  };
  std::vector<std::unique_ptr<test::SystemColour>> colours_;
};

// Both windows built in this process, as the program builds them, reading the desktop's settings
// as given here: for what Wine cannot set for the program itself.
class WindowsInProcess {
 public:
  WindowsInProcess(int16_t langId, const ReadingSettings& settings)
      : shared_(test::SharedIn(langId)),
        bus_(api_, pump_),
        comSet_(shared_, api_, bus_, boxes_, ports_, host_, {}),
        axis_(shared_, api_, bus_, boxes_, host_, {}) {
    for (BaseWindow* window : {static_cast<BaseWindow*>(&comSet_), static_cast<BaseWindow*>(&axis_)}) {
      window->ReadSettingsFrom([settings] { return settings; });
    }
  }

  bool Create() { return comSet_.Create() && axis_.Create(); }
  ComSetWindow& ComSet() { return comSet_; }

  // The port window in front, drawn, and saved.
  void ShootComSet(const std::wstring& path) {
    ShowWindow(comSet_.Hwnd(), SW_SHOW);
    SetForegroundWindow(comSet_.Hwnd());
    Pump(700);
    SaveWindowImage(comSet_.Hwnd(), path);
  }

  // The port window hidden, the axis window showing axis 0 at 57600 bps and a delay of 20, saved.
  void ShootAxis(const std::wstring& path) {
    ShowWindow(comSet_.Hwnd(), SW_HIDE);
    axis_.AddCAxisEntry(L"0");
    axis_.SelectCAxisEntry(0);
    axis_.SetBaudText(L"57600 bps");
    axis_.SetRtimText(L" 20");
    axis_.Show();
    Pump(700);
    SaveWindowImage(axis_.Hwnd(), path);
  }

 private:
  MainModule shared_;
  ZvntApi api_;
  test::NoPump pump_;
  KelWrapper bus_;
  test::NoBoxes boxes_;
  test::NoHost host_;
  test::SomePorts ports_;
  ComSetWindow comSet_;
  Quorvel1Window axis_;
};

// Told that high contrast is on; the search in progress too.
bool ShootHighContrast(const std::wstring& outDir) {
  const HighContrastScheme scheme;
  WindowsInProcess windows(kLangEnglish, ReadingSettings{.highContrast = true});
  if (!windows.Create()) {
    return false;
  }
  windows.ShootComSet(outDir + L"\\comset-hc.bmp");
  ComSetWindow& comSet = windows.ComSet();
  comSet.SetButtonsVisible(false);
  comSet.SetBusyVisible(true);
  comSet.ProgressBar1().SetValue(40);
  Pump(500);
  SaveWindowImage(comSet.Hwnd(), outDir + L"\\searching-hc.bmp");
  windows.ShootAxis(outDir + L"\\axis-hc.bmp");
  return true;
}

// With Windows' "make text bigger" at its largest.
bool ShootLargestText(const std::wstring& outDir, int16_t langId, const std::wstring& name) {
  WindowsInProcess windows(langId, ReadingSettings{.textScalePercent = kTextScaleLargest});
  if (!windows.Create()) {
    return false;
  }
  const std::wstring suffix = L"-" + name + L"-text" + std::to_wstring(kTextScaleLargest);
  windows.ShootComSet(outDir + L"\\comset" + suffix + L".bmp");
  windows.ShootAxis(outDir + L"\\axis" + suffix + L".bmp");
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: quorvel_screenshots OUTPUT_FOLDER [--scaled PERCENT]\n", stderr);
    return 2;
  }
  // Screen coordinates as they are, at any scale of the prefix.
  SetProcessDPIAware();
  const std::wstring outDir = argv[1];
  bool ok = true;
  if (argc >= 4 && std::wstring(argv[2]) == L"--scaled") {
    const std::wstring scale = argv[3];
    for (const auto& [option, name] :
         {std::pair{L"-E", L"en"}, std::pair{L"-J", L"ja"}, std::pair{L"-C", L"zh"}}) {
      if (!Shoot(outDir, option, std::wstring(name) + L"-" + scale)) {
        std::fprintf(stderr, "screenshots: the %ls windows did not open at %ls %%\n", name,
                     scale.c_str());
        ok = false;
      }
    }
    return ok ? 0 : 1;
  }
  for (const auto& [option, name] :
       {std::pair{L"-E", L"en"}, std::pair{L"-J", L"ja"}, std::pair{L"-C", L"zh"}}) {
    if (!Shoot(outDir, option, name)) {
      std::fprintf(stderr, "screenshots: the %ls windows did not open\n", name);
      ok = false;
    }
    if (!ShootFailedSearch(outDir, option, name)) {
      std::fprintf(stderr, "screenshots: the %ls failed search did not show its reason\n", name);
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
  if (!ShootHighContrast(outDir)) {
    std::fputs("screenshots: the windows in high contrast did not open\n", stderr);
    ok = false;
  }
  for (const auto& [langId, name] : {std::pair{kLangEnglish, L"en"}, std::pair{kLangJapanese, L"ja"},
                                     std::pair{kLangChinese, L"zh"}}) {
    if (!ShootLargestText(outDir, langId, name)) {
      std::fprintf(stderr, "screenshots: the %ls windows with the largest text did not open\n",
                   name);
      ok = false;
    }
  }
  return ok ? 0 : 1;
}
