// The running program: both windows, the message boxes, the event pump and the message loop.
#pragma once

#include <windows.h>

#include <memory>

#include "bus/kel_wrapper.h"
#include "platform/serial_ports_win32.h"
#include "startup/message_boxes.h"
#include "windows/views.h"

namespace quorvel {

class ComSetWindow;
class Quorvel1Window;

// Dispatches one message, letting Tab, Enter and Esc work in the program's windows.
void DispatchWindowMessage(MSG& message);

class Win32EventPump final : public EventPump {
 public:
  void DispatchPending() override;
  void WaitForInput(uint32_t timeoutMs) override;
  uint64_t NowMs() override { return GetTickCount64(); }
};

// Every box is modal to the window the user sees at that moment.
class Win32MessageBoxes final : public MessageBoxService {
 public:
  using OwnerFinder = HWND (*)(void* context);
  Win32MessageBoxes(OwnerFinder finder, void* context) : finder_(finder), context_(context) {}
  void Show(const MessageBoxSpec& box) override;

 private:
  OwnerFinder finder_;
  void* context_;
};

class App final : public WindowHost {
 public:
  App(MainModule& shared, const ZvntApi& api);
  ~App() override;
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Opens the set-up window and runs until both windows are gone; returns the exit code.
  int Run();

  Quorvel1* LoadQuorvel1() override;
  bool Quorvel1Loaded() const override;
  void ShowQuorvel1() override;
  void HideComSet() override;
  void UnloadComSet() override;
  void UnloadQuorvel1() override;

 private:
  static HWND VisibleWindow(void* self);
  void WindowGone();

  MainModule& shared_;
  const ZvntApi& api_;
  Win32EventPump pump_;
  KelWrapper bus_;
  Win32MessageBoxes boxes_;
  SystemSerialPorts ports_;
  std::unique_ptr<ComSetWindow> comSet_;
  std::unique_ptr<Quorvel1Window> quorvel1_;
};

}  // namespace quorvel
