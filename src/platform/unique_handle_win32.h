// The one owner of a kernel handle (a file, a port, an event, a thread): closed when its owner
// goes, handed on by moving. The system's two ways of saying "no handle", null and
// INVALID_HANDLE_VALUE, are both held as none, so a failed open of either kind is simply false.
// Not for the process's own pseudo-handle, which is INVALID_HANDLE_VALUE too and is never closed.
#pragma once

#include <windows.h>

#include <utility>

namespace quorvel {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(NoneAsNull(handle)) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset(other.Release());
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  // Null for none.
  HANDLE Get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

  // Closes the handle held, if any, and holds `handle` instead.
  void Reset(HANDLE handle = nullptr) {
    const HANDLE old = std::exchange(handle_, NoneAsNull(handle));
    if (old != nullptr) {
      CloseHandle(old);
    }
  }
  // Hands the handle over without closing it.
  HANDLE Release() { return std::exchange(handle_, nullptr); }

 private:
  static HANDLE NoneAsNull(HANDLE handle) {
    return handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }

  HANDLE handle_ = nullptr;
};

}  // namespace quorvel
