// The running program: both windows, the message boxes, the event pump and the message loop.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "bus/kel_wrapper.h"
#include "platform/serial_ports_win32.h"
#include "platform/unique_handle_win32.h"
#include "startup/message_boxes.h"
#include "windows/views.h"

namespace quorvel {

class ComSetWindow;
class Quorvel1Window;

// Dispatches one message, letting Tab, Enter and Esc work in the program's windows.
void DispatchWindowMessage(MSG& message);

// The modal tick comes from a thread of its own as a message sent to a message-only window of
// this thread: the system's loops retrieve sent messages whatever they filter (holding the close
// box, for one, takes only mouse messages, so a WM_TIMER would wait until it is let go).
class Win32EventPump final : public EventPump {
 public:
  Win32EventPump();
  ~Win32EventPump() override;
  Win32EventPump(const Win32EventPump&) = delete;
  Win32EventPump& operator=(const Win32EventPump&) = delete;

  void DispatchPending() override;
  void WaitForInput(uint32_t timeoutMs) override;
  uint64_t NowMs() override { return GetTickCount64(); }
  uint64_t NowUs() override;
  void SetModalTick(std::function<void()> tick, uint32_t intervalMs) override;

 private:
  static LRESULT CALLBACK TickProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                        LPARAM lParam) noexcept;
  void Tick();
  void StopTicker();

  LARGE_INTEGER frequency_{};
  HWND tickWindow_ = nullptr;
  UniqueHandle stopTicker_;
  std::thread ticker_;
  std::function<void()> tick_;
  bool inTick_ = false;
  // When the caller's loop last came back from the pump, for the ticker thread to see.
  std::atomic<uint64_t> loopSeenMs_{0};
  std::atomic<bool> tickPending_{false};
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
