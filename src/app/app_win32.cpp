#include "app/app_win32.h"

#include "windows/com_set_win32.h"
#include "windows/control_ids.h"
#include "windows/quorvel1_win32.h"

namespace quorvel {

namespace {

bool IsProgramWindow(HWND hwnd) {
  wchar_t className[32] = {};
  GetClassNameW(hwnd, className, 32);
  return wcscmp(className, control_id::kComSetClass) == 0 ||
         wcscmp(className, control_id::kQuorvel1Class) == 0;
}

}  // namespace

void DispatchWindowMessage(MSG& message) {
  HWND root = message.hwnd == nullptr ? nullptr : GetAncestor(message.hwnd, GA_ROOT);
  if (root != nullptr && IsProgramWindow(root) && IsDialogMessageW(root, &message)) {
    return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// A window that is asked to repaint without end (a slow machine, another program invalidating it),
// or input that never stops, leaves the queue never empty: the search's polls and its time bound
// would wait for as long as it goes on. After this long the caller gets its turn, and the rest is
// answered at its next wait.
constexpr ULONGLONG kDispatchSliceMs = 20;

constexpr wchar_t kTickWindowClass[] = L"QuorvelModalTick";
constexpr UINT kTickMessage = WM_APP + 0x51;

Win32EventPump::Win32EventPump() { QueryPerformanceFrequency(&frequency_); }

Win32EventPump::~Win32EventPump() {
  StopTicker();
  if (tickWindow_ != nullptr) {
    DestroyWindow(tickWindow_);
  }
}

void Win32EventPump::DispatchPending() {
  const ULONGLONG start = GetTickCount64();
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // The program's own loop must still see it.
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    DispatchWindowMessage(message);
    if (GetTickCount64() - start >= kDispatchSliceMs) {
      break;
    }
  }
  loopSeenMs_ = GetTickCount64();
}

void Win32EventPump::WaitForInput(uint32_t timeoutMs) {
  MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMs, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  loopSeenMs_ = GetTickCount64();
}

uint64_t Win32EventPump::NowUs() {
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  const auto perSecond = static_cast<uint64_t>(frequency_.QuadPart);
  const auto ticks = static_cast<uint64_t>(now.QuadPart);
  return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

// Without a thread or a window (the system out of either) the search still runs; only the
// system's loops hold it up, as they did before.
void Win32EventPump::SetModalTick(std::function<void()> tick, uint32_t intervalMs) {
  StopTicker();
  tick_ = std::move(tick);
  if (!tick_) {
    return;
  }
  if (tickWindow_ == nullptr) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &Win32EventPump::TickProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kTickWindowClass;
    RegisterClassW(&windowClass);
    tickWindow_ = CreateWindowExW(0, kTickWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  windowClass.hInstance, nullptr);
    if (tickWindow_ == nullptr) {
      return;
    }
    SetWindowLongPtrW(tickWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  if (!stopTicker_) {
    stopTicker_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!stopTicker_) {
      return;
    }
  }
  ResetEvent(stopTicker_.Get());
  loopSeenMs_ = GetTickCount64();
  tickPending_ = false;
  const uint64_t interval = intervalMs == 0 ? 1 : intervalMs;
  // The tick is sent only when the caller's loop has stayed away for two intervals: while it
  // runs, it polls by itself and nothing is sent.
  try {
    ticker_ = std::thread([this, interval, window = tickWindow_, stop = stopTicker_.Get()] {
      while (WaitForSingleObject(stop, static_cast<DWORD>(interval)) == WAIT_TIMEOUT) {
        if (GetTickCount64() - loopSeenMs_.load() >= 2 * interval && !tickPending_.exchange(true) &&
            !SendNotifyMessageW(window, kTickMessage, 0, 0)) {
          tickPending_ = false;
        }
      }
    });
  } catch (...) {
    tick_ = nullptr;
  }
}

void Win32EventPump::StopTicker() {
  if (ticker_.joinable()) {
    SetEvent(stopTicker_.Get());
    ticker_.join();
  }
}

void Win32EventPump::Tick() {
  tickPending_ = false;
  if (!tick_ || inTick_) {
    return;
  }
  inTick_ = true;
  const std::function<void()> tick = tick_;
  tick();
  inTick_ = false;
}

LRESULT CALLBACK Win32EventPump::TickProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                               LPARAM lParam) noexcept {
  if (message == kTickMessage) {
    if (auto* pump = reinterpret_cast<Win32EventPump*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      pump->Tick();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void Win32MessageBoxes::Show(const MessageBoxSpec& box) {
  MessageBoxW(finder_(context_), box.text.c_str(), box.caption.c_str(), box.style);
}

App::App(MainModule& shared, const ZvntApi& api)
    : shared_(shared), api_(api), bus_(api, pump_), boxes_(&App::VisibleWindow, this) {}

App::~App() = default;

HWND App::VisibleWindow(void* self) {
  auto* app = static_cast<App*>(self);
  for (BaseWindow* window : {static_cast<BaseWindow*>(app->quorvel1_.get()),
                             static_cast<BaseWindow*>(app->comSet_.get())}) {
    if (window != nullptr && window->Alive() && IsWindowVisible(window->Hwnd())) {
      return window->Hwnd();
    }
  }
  return nullptr;
}

int App::Run() {
  comSet_ = std::make_unique<ComSetWindow>(shared_, api_, bus_, boxes_, ports_, *this,
                                           [this] { WindowGone(); });
  if (!comSet_->Create()) {
    return 1;
  }
  ShowWindow(comSet_->Hwnd(), SW_SHOW);
  UpdateWindow(comSet_->Hwnd());

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchWindowMessage(message);
  }
  return static_cast<int>(message.wParam);
}

Quorvel1* App::LoadQuorvel1() {
  if (!quorvel1_) {
    quorvel1_ = std::make_unique<Quorvel1Window>(shared_, api_, bus_, boxes_, *this,
                                                 [this] { WindowGone(); });
    if (!quorvel1_->Create()) {
      quorvel1_.reset();
      return nullptr;
    }
  }
  return &quorvel1_->Logic();
}

bool App::Quorvel1Loaded() const { return quorvel1_ && quorvel1_->Alive(); }

void App::ShowQuorvel1() {
  if (Quorvel1Loaded()) {
    quorvel1_->Show();
  }
}

void App::HideComSet() {
  if (comSet_ && comSet_->Alive()) {
    ShowWindow(comSet_->Hwnd(), SW_HIDE);
  }
}

void App::UnloadComSet() {
  if (comSet_ && comSet_->Alive()) {
    DestroyWindow(comSet_->Hwnd());
  }
}

void App::UnloadQuorvel1() {
  if (Quorvel1Loaded()) {
    DestroyWindow(quorvel1_->Hwnd());
  }
}

void App::WindowGone() {
  const bool comSetLeft = comSet_ && comSet_->Alive();
  const bool quorvel1Left = quorvel1_ && quorvel1_->Alive();
  if (!comSetLeft && !quorvel1Left) {
    PostQuitMessage(0);
  }
}

}  // namespace quorvel
