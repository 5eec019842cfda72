#include "windows/accessible_name_win32.h"

#include <commctrl.h>
#include <oleacc.h>

#include <memory>
#include <optional>

#include "platform/system_library_win32.h"

namespace quorvel {

namespace {

// Bound by name from the system folder, as no library of the program is loaded from anywhere
// else; the program image imports none of them. Each entry is null where it is missing.
#define QUORVEL_ACCESSIBILITY_FUNCTIONS(X)                                               \
  X(L"oleacc.dll", LresultFromObject,                                                    \
    LRESULT(WINAPI*)(REFIID iid, WPARAM wParam, LPUNKNOWN object))                       \
  X(L"oleacc.dll", CreateStdAccessibleObject,                                            \
    HRESULT(WINAPI*)(HWND hwnd, LONG objectId, REFIID iid, void** object))               \
  X(L"oleaut32.dll", SysAllocStringLen, BSTR(WINAPI*)(const OLECHAR* text, UINT length)) \
  X(L"ole32.dll", CoInitializeEx, HRESULT(WINAPI*)(LPVOID reserved, DWORD model))        \
  X(L"ole32.dll", CoUninitialize, void(WINAPI*)())

struct AccessibilityApi {
  QUORVEL_SYSTEM_FUNCTIONS(QUORVEL_ACCESSIBILITY_FUNCTIONS)
};

const AccessibilityApi& Api() {
  static const AccessibilityApi api = [] {
    AccessibilityApi bound;
    BindFromSystemFolder(bound);
    return bound;
  }();
  return api;
}

bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

// What the program says for a control in place of what the system would; unset: the system's.
struct Spoken {
  std::optional<std::wstring> name;
  std::optional<std::wstring> description;
};

HRESULT Answer(const std::wstring& text, BSTR* out) {
  if (out == nullptr) {
    return E_POINTER;
  }
  *out = Api().SysAllocStringLen(text.c_str(), static_cast<UINT>(text.size()));
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The system's own object for the control, but for the name and the description. Other interfaces
// the system's object offers (its children, its window) are handed out as they are.
class NamedAccessible final : public IAccessible {
 public:
  NamedAccessible(IAccessible* standard, Spoken spoken)
      : standard_(standard), spoken_(std::move(spoken)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    if (iid == __uuidof(IEnumVARIANT) || iid == __uuidof(IOleWindow)) {
      return standard_->QueryInterface(iid, object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
      delete this;
    }
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    return standard_->GetTypeInfoCount(count);
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
    return standard_->GetTypeInfo(index, locale, info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                          DISPID* ids) override {
    return standard_->GetIDsOfNames(iid, names, count, locale, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags,
                                   DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                   UINT* wrongArgument) override {
    return standard_->Invoke(id, iid, locale, flags, params, result, exception, wrongArgument);
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (!IsSelf(child) || !spoken_.name) {
      return standard_->get_accName(child, name);
    }
    return Answer(*spoken_.name, name);
  }

  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return standard_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
    return standard_->get_accChildCount(count);
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    return standard_->get_accChild(child, object);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return standard_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    if (!IsSelf(child) || !spoken_.description) {
      return standard_->get_accDescription(child, description);
    }
    return Answer(*spoken_.description, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return standard_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return standard_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return standard_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
    return standard_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return standard_->get_accKeyboardShortcut(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
    return standard_->get_accFocus(child);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
    return standard_->get_accSelection(children);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return standard_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
    return standard_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                        VARIANT child) override {
    return standard_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
    return standard_->accNavigate(direction, start, end);
  }
  HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
    return standard_->accHitTest(left, top, child);
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return standard_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
    return standard_->put_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
    return standard_->put_accValue(child, value);
  }

 private:
  ~NamedAccessible() { standard_->Release(); }

  IAccessible* standard_;
  Spoken spoken_;
  LONG references_ = 1;
};

constexpr UINT_PTR kNameSubclass = 0x4E414D45;  // "NAME"
// What the control says, owned by the control from its first naming to its end.
constexpr const wchar_t* kNameProperty = L"QuorvelAccessibleName";

Spoken* SpokenOf(HWND control) { return static_cast<Spoken*>(GetPropW(control, kNameProperty)); }

LRESULT AnswerWithName(HWND control, WPARAM wParam, const Spoken& spoken) {
  ComApartment::EnterOnce();
  const AccessibilityApi& api = Api();
  if (api.LresultFromObject == nullptr || api.CreateStdAccessibleObject == nullptr ||
      api.SysAllocStringLen == nullptr) {
    return 0;
  }
  IAccessible* standard = nullptr;
  if (FAILED(api.CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                           reinterpret_cast<void**>(&standard))) ||
      standard == nullptr) {
    return 0;
  }
  // A COM object: its last Release deletes it.
  auto* named = new NamedAccessible(standard, spoken);
  const LRESULT result = api.LresultFromObject(__uuidof(IAccessible), wParam, named);
  named->Release();
  return result < 0 ? 0 : result;
}

LRESULT CALLBACK NamedControlProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                       UINT_PTR, DWORD_PTR) noexcept {
  switch (message) {
    case WM_GETOBJECT:
      if (static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT &&
          SpokenOf(hwnd) != nullptr) {
        try {
          if (const LRESULT answer = AnswerWithName(hwnd, wParam, *SpokenOf(hwnd)); answer != 0) {
            return answer;
          }
        } catch (...) {
        }
      }
      break;
    case WM_NCDESTROY: {
      RemoveWindowSubclass(hwnd, NamedControlProcedure, kNameSubclass);
      const std::unique_ptr<Spoken> spoken(SpokenOf(hwnd));
      RemovePropW(hwnd, kNameProperty);
      break;
    }
    default:
      break;
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

// The control's own record, made on first use; null where the control cannot hold one.
Spoken* Record(HWND control) {
  if (Spoken* current = SpokenOf(control); current != nullptr) {
    return current;
  }
  auto owned = std::make_unique<Spoken>();
  if (!SetPropW(control, kNameProperty, owned.get())) {
    return nullptr;
  }
  SetWindowSubclass(control, NamedControlProcedure, kNameSubclass, 0);
  return owned.release();
}

// The combo box and its text field, where the focus is while the user types.
template <typename Change>
void ForControlAndTextField(HWND control, Change change) {
  if (control == nullptr) {
    return;
  }
  change(control);
  COMBOBOXINFO combo{};
  combo.cbSize = sizeof(combo);
  if (GetComboBoxInfo(control, &combo) && combo.hwndItem != nullptr && combo.hwndItem != control) {
    change(combo.hwndItem);
  }
}

}  // namespace

void SetAccessibleName(HWND control, const std::wstring& name) {
  ForControlAndTextField(control, [&name](HWND hwnd) {
    if (Spoken* spoken = Record(hwnd); spoken != nullptr) {
      spoken->name = name;
    }
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
  });
}

void SetAccessibleDescription(HWND control, const std::wstring& description) {
  ForControlAndTextField(control, [&description](HWND hwnd) {
    Spoken* spoken = description.empty() ? SpokenOf(hwnd) : Record(hwnd);
    if (spoken == nullptr) {
      return;
    }
    if (description.empty()) {
      spoken->description.reset();
    } else {
      spoken->description = description;
    }
    NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
  });
}

void AnnounceTextChange(HWND control) {
  if (control == nullptr) {
    return;
  }
  NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
  // Newer than the program's floor, Windows 7, where screen readers do not ask for it.
  constexpr DWORD kLiveRegionChanged = 0x8019;
  NotifyWinEvent(kLiveRegionChanged, control, OBJID_CLIENT, CHILDID_SELF);
}

namespace {
thread_local ComApartment* threadApartment = nullptr;
}  // namespace

ComApartment::ComApartment() : outer_(threadApartment) { threadApartment = this; }

ComApartment::~ComApartment() {
  threadApartment = outer_;
  if (initialised_) {
    Api().CoUninitialize();
  }
}

bool ComApartment::EnterOnce() {
  ComApartment* apartment = threadApartment;
  if (apartment == nullptr) {
    return false;
  }
  if (!apartment->tried_) {
    apartment->tried_ = true;
    const AccessibilityApi& api = Api();
    apartment->initialised_ = api.CoInitializeEx != nullptr && api.CoUninitialize != nullptr &&
                              SUCCEEDED(api.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  }
  return apartment->initialised_;
}

}  // namespace quorvel
