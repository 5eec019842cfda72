// The bus library's table as the windows use it: every entry notes which export is in flight,
// so that a fault inside the library can be reported by its name, and once the library has
// failed no later call reaches it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

#include "bus/zvnt_api.h"
#include "bus/zvnt_trace.h"

namespace quorvel {

struct ZvntFault {
  const char* exportName = nullptr;
  uint32_t code = 0;  // the system's exception code
};

// What a C++ exception thrown by g++ code is to the system: the code given to an exception that
// left an export as a C++ exception when the platform saw none raised.
inline constexpr uint32_t kGccThrowCode = 0x20474343;

class ZvntCallGuard {
 public:
  // Only one guard exists at a time: its entries are plain function pointers, which find it
  // through Active().
  explicit ZvntCallGuard(const ZvntApi& real);
  ~ZvntCallGuard();
  ZvntCallGuard(const ZvntCallGuard&) = delete;
  ZvntCallGuard& operator=(const ZvntCallGuard&) = delete;

  static ZvntCallGuard* Active();

  const ZvntApi& Api() const { return guarded_; }

  // The export whose call has not come back yet; null between calls.
  const char* InFlight() const { return inFlight_.load(); }

  // The platform's first look at an exception, of any kind: while a call made on this thread is
  // in flight it is noted against that export, the latest one counting. Returns whether it was
  // noted.
  bool NoteException(uint32_t code);
  // An exception noted during a call that has not come back: the library did not handle it.
  std::optional<ZvntFault> PendingFault() const;

  // Runs when an exception leaves an export as a C++ exception (then at once, and the exception
  // goes on if it returns), or when a call is found never to have come back although an
  // exception was noted in it: something between the library and the program (on 64-bit
  // Windows, the system around a window callback) swallowed the exception. Expected not to
  // return in the program.
  void SetAbandonedCallHandler(std::function<void(const ZvntFault&)> handler) {
    abandoned_ = std::move(handler);
  }

  // Runs after every call that came back: a slow library must not keep the windows from
  // repainting for the length of a whole operation. It must not start another handler.
  void SetAfterCall(std::function<void()> afterCall) { afterCall_ = std::move(afterCall); }

  // Every call that reaches the library from now on is written to the trace; null: none. The
  // trace must outlive its use here.
  void SetTrace(ZvntTrace* trace) { trace_ = trace; }

  // After a fault every later call returns 0 at once: a failed library is not called again.
  // The trace's line of the call that faulted is ended with the exception.
  void Stop();
  bool Stopped() const { return stopped_.load(); }

  // Whether ending the connection after the pending fault is worth a try: not when the close
  // itself failed.
  bool CloseIsSafe() const;
  // Calls the library's close directly, past the stop (and traced).
  void CloseAfterFault() const;

  const ZvntApi& Real() const { return real_; }

  // `arguments` and `outputs` give the call's texts for the trace, only when it is on.
  template <typename Call, typename Arguments, typename Outputs>
  int32_t Run(const char* exportName, Call&& call, Arguments&& arguments, Outputs&& outputs);

 private:
  void ReportAbandonedCall();
  void ReportLeavingException(const char* exportName, int depth);

  ZvntApi real_;
  ZvntApi guarded_;
  std::atomic<const char*> inFlight_{nullptr};
  std::atomic<int> depth_{0};
  std::atomic<bool> stopped_{false};
  std::thread::id caller_;
  // Written by the exception handler on the calling thread, in the middle of the call.
  std::optional<ZvntFault> fault_;
  int faultDepth_ = 0;
  std::function<void(const ZvntFault&)> abandoned_;
  std::function<void()> afterCall_;
  ZvntTrace* trace_ = nullptr;
};

// No cleanup object on purpose: if the call never comes back, what it noted must stay.
// The trace is written outside the span in which an exception counts as the library's.
template <typename Call, typename Arguments, typename Outputs>
int32_t ZvntCallGuard::Run(const char* exportName, Call&& call, Arguments&& arguments,
                           Outputs&& outputs) {
  if (fault_ && !Stopped()) {
    ReportAbandonedCall();
  }
  if (Stopped()) {
    return 0;
  }
  ZvntTrace* const trace = trace_;
  std::optional<ZvntTrace::Call> traced;
  if (trace != nullptr) {
    traced = trace->Begin(exportName, arguments());
  }
  const char* outer = inFlight_.load();
  caller_ = std::this_thread::get_id();
  const int depth = ++depth_;
  inFlight_.store(exportName);
  int32_t result = 0;
  try {
    result = call();
  } catch (...) {
    // Whatever its type, a C++ exception that leaves an export is the library failing.
    ReportLeavingException(exportName, depth);
    throw;
  }
  inFlight_.store(outer);
  depth_.store(depth - 1);
  // The call came back: whatever was raised inside it, the library dealt with.
  if (fault_ && faultDepth_ >= depth) {
    fault_.reset();
  }
  if (traced) {
    trace->End(*traced, result, outputs());
  }
  if (afterCall_) {
    afterCall_();
  }
  return result;
}

}  // namespace quorvel
