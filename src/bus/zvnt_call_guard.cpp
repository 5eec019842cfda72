#include "bus/zvnt_call_guard.h"

#include <stdexcept>

namespace quorvel {

namespace {

ZvntCallGuard* activeGuard = nullptr;

struct ExportNameText {
#define QUORVEL_ZVNT_NAME_TEXT(field, exportName, type) static constexpr char field[] = exportName;
  QUORVEL_ZVNT_EXPORTS(QUORVEL_ZVNT_NAME_TEXT)
#undef QUORVEL_ZVNT_NAME_TEXT
};

template <auto Field, const char* Name, typename... Args>
int32_t ZVNT_CALL Guarded(Args... args) {
  ZvntCallGuard& guard = *ZvntCallGuard::Active();
  return guard.Run(
      Name, [&] { return (guard.Real().*Field)(args...); },
      [&] { return TraceArguments<Field>(args...); }, [&] { return TraceOutputs<Field>(args...); });
}

}  // namespace

ZvntCallGuard::ZvntCallGuard(const ZvntApi& real) : real_(real) {
  if (activeGuard != nullptr) {
    throw std::logic_error("one bus library guard at a time");
  }
  activeGuard = this;
#define QUORVEL_ZVNT_GUARD(field, exportName, type) \
  guarded_.field = &Guarded<&ZvntApi::field, ExportNameText::field>;
  QUORVEL_ZVNT_EXPORTS(QUORVEL_ZVNT_GUARD)
#undef QUORVEL_ZVNT_GUARD
}

ZvntCallGuard::~ZvntCallGuard() { activeGuard = nullptr; }

ZvntCallGuard* ZvntCallGuard::Active() { return activeGuard; }

bool ZvntCallGuard::NoteException(uint32_t code) {
  const int depth = depth_.load();
  if (depth == 0 || std::this_thread::get_id() != caller_) {
    return false;
  }
  // The latest: one the library raised and handled before another left it says nothing.
  if (!fault_ || depth >= faultDepth_) {
    fault_ = ZvntFault{inFlight_.load(), code};
    faultDepth_ = depth;
  }
  return true;
}

std::optional<ZvntFault> ZvntCallGuard::PendingFault() const { return fault_; }

void ZvntCallGuard::Stop() {
  if (!stopped_.exchange(true) && fault_ && trace_ != nullptr) {
    trace_->Raised(fault_->code);
  }
}

void ZvntCallGuard::CloseAfterFault() const {
  if (trace_ == nullptr) {
    real_.close_zvnt_brk();
    return;
  }
  const ZvntTrace::Call call = trace_->Begin(ExportNameText::close_zvnt_brk, "");
  trace_->End(call, real_.close_zvnt_brk(), "");
}

bool ZvntCallGuard::CloseIsSafe() const {
  return !fault_ || fault_->exportName != ExportNameText::close_zvnt_brk;
}

void ZvntCallGuard::ReportLeavingException(const char* exportName, int depth) {
  if (!fault_ || faultDepth_ < depth) {
    fault_ = ZvntFault{exportName, kGccThrowCode};
    faultDepth_ = depth;
  }
  if (!Stopped()) {
    ReportAbandonedCall();
  }
}

void ZvntCallGuard::ReportAbandonedCall() {
  const ZvntFault fault = *fault_;
  Stop();
  if (abandoned_) {
    abandoned_(fault);
  }
}

}  // namespace quorvel
