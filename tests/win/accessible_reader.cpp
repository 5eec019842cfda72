#include "accessible_reader.h"

#include <oleacc.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace quorvel::test {

namespace {

VARIANT Self() {
  VARIANT self{};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

template <typename Getter>
std::wstring ReadAccessible(HWND control, Getter get) {
  IAccessible* accessible = nullptr;
  if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                        __uuidof(IAccessible),
                                        reinterpret_cast<void**>(&accessible))) ||
      accessible == nullptr) {
    return L"<none>";
  }
  BSTR text = nullptr;
  const HRESULT result = get(*accessible, &text);
  accessible->Release();
  if (result != S_OK || text == nullptr) {
    return L"<none>";
  }
  std::wstring copy(text, SysStringLen(text));
  SysFreeString(text);
  return copy;
}

// The first entries of the UI Automation client interfaces, in their order; the tests call no
// entry past these.
struct AutomationElement : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRuntimeId(SAFEARRAY** id) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirst(int scope, IUnknown* condition, void** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAll(int scope, IUnknown* condition, void** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindFirstBuildCache(int scope, IUnknown* condition,
                                                        IUnknown* cache, void** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAllBuildCache(int scope, IUnknown* condition,
                                                      IUnknown* cache, void** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE BuildUpdatedCache(IUnknown* cache, void** updated) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentPropertyValue(int propertyId, VARIANT* value) = 0;
};

struct Automation : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CompareElements(IUnknown* first, IUnknown* second,
                                                    BOOL* same) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareRuntimeIds(SAFEARRAY* first, SAFEARRAY* second,
                                                      BOOL* same) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRootElement(AutomationElement** root) = 0;
  virtual HRESULT STDMETHODCALLTYPE ElementFromHandle(HWND hwnd, AutomationElement** element) = 0;
};

constexpr CLSID kClsidCUIAutomation = {
    0xff48dba4, 0x60ef, 0x4201, {0xaa, 0x87, 0x54, 0x10, 0x3e, 0xef, 0x59, 0x4e}};
constexpr IID kIidIUIAutomation = {
    0x30cbe57d, 0xd9d0, 0x452a, {0xab, 0x13, 0x7a, 0xc5, 0xac, 0x48, 0x25, 0xee}};

std::string Failed(const char* step, HRESULT result) {
  char text[96] = {};
  std::snprintf(text, sizeof(text), "%s answered 0x%08lX", step,
                static_cast<unsigned long>(result));
  return text;
}

// Where the hook puts what this thread receives: the recorder's, while it lives.
thread_local std::vector<std::pair<DWORD, HWND>>* received = nullptr;

void CALLBACK Receive(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD,
                      DWORD) {
  if (received != nullptr && object == OBJID_CLIENT && child == CHILDID_SELF) {
    received->emplace_back(event, hwnd);
  }
}

}  // namespace

std::wstring AccessibleName(HWND control) {
  return ReadAccessible(control,
                        [](IAccessible& a, BSTR* text) { return a.get_accName(Self(), text); });
}

std::wstring AccessibleDescription(HWND control) {
  return ReadAccessible(
      control, [](IAccessible& a, BSTR* text) { return a.get_accDescription(Self(), text); });
}

namespace {

// One reading, shared by the thread that asks and the test, which may stop waiting for it.
struct AutomationQuestion {
  std::atomic<const char*> step{"CoCreateInstance(CUIAutomation)"};
  std::atomic<bool> answered{false};
  AutomationReading reading;
};

void Ask(HWND control, int propertyId, AutomationQuestion& question) {
  AutomationReading& reading = question.reading;
  Automation* automation = nullptr;
  HRESULT result = CoCreateInstance(kClsidCUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                    kIidIUIAutomation, reinterpret_cast<void**>(&automation));
  if (FAILED(result) || automation == nullptr) {
    reading.failure = Failed("CoCreateInstance(CUIAutomation)", result);
    return;
  }
  AutomationElement* element = nullptr;
  question.step = "IUIAutomation::ElementFromHandle";
  result = automation->ElementFromHandle(control, &element);
  automation->Release();
  if (FAILED(result) || element == nullptr) {
    reading.failure = Failed("IUIAutomation::ElementFromHandle", result);
    return;
  }
  VARIANT value{};
  question.step = "IUIAutomationElement::GetCurrentPropertyValue";
  result = element->GetCurrentPropertyValue(propertyId, &value);
  element->Release();
  if (FAILED(result)) {
    reading.failure = Failed("IUIAutomationElement::GetCurrentPropertyValue", result);
    return;
  }
  if (value.vt == VT_BSTR && value.bstrVal != nullptr) {
    reading.text.assign(value.bstrVal, SysStringLen(value.bstrVal));
  } else if (value.vt != VT_BSTR) {
    reading.failure = "the property came as VARIANT type " + std::to_string(value.vt);
  }
  VariantClear(&value);
}

}  // namespace

AutomationReading AutomationProperty(HWND control, int propertyId, DWORD timeoutMs) {
  // Asked from a thread of its own, in the multithreaded apartment as screen readers ask, so that
  // a question the system never answers ends the wait, not the test.
  auto question = std::make_shared<AutomationQuestion>();
  std::thread([control, propertyId, question] {
    const HRESULT entered = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Ask(control, propertyId, *question);
    if (SUCCEEDED(entered)) {
      CoUninitialize();
    }
    question->answered = true;
  }).detach();
  if (!WaitFor([&question] { return question->answered.load(); }, timeoutMs)) {
    AutomationReading unanswered;
    unanswered.failure = std::string(question->step.load()) + " did not answer within " +
                         std::to_string(ScaledTimeout(timeoutMs) / 1000) + " s";
    return unanswered;
  }
  return question->reading;
}

WinEventRecorder::WinEventRecorder(DWORD processId, DWORD firstEvent, DWORD lastEvent) {
  received = &received_;
  hook_ =
      SetWinEventHook(firstEvent, lastEvent, nullptr, Receive, processId, 0, WINEVENT_OUTOFCONTEXT);
}

WinEventRecorder::~WinEventRecorder() {
  if (hook_ != nullptr) {
    UnhookWinEvent(hook_);
  }
  received = nullptr;
}

bool WinEventRecorder::WaitFor(DWORD event, HWND control, DWORD timeoutMs) const {
  auto arrived = [this, event, control] {
    for (const auto& [what, hwnd] : received_) {
      if (what == event && hwnd == control) {
        return true;
      }
    }
    return false;
  };
  const ULONGLONG end = GetTickCount64() + ScaledTimeout(timeoutMs);
  for (;;) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (arrived()) {
      return true;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= end) {
      return false;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
  }
}

}  // namespace quorvel::test
