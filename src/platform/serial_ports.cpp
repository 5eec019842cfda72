#include "platform/serial_ports.h"

#include <algorithm>
#include <mutex>
#include <thread>

namespace quorvel {
namespace {

// What the open's thread and its asker share; whichever lets go last frees it.
struct OpenState {
  std::mutex mutex;
  std::optional<PortCheck> result;
};

class ThreadOpen final : public PendingOpen {
 public:
  explicit ThreadOpen(std::shared_ptr<OpenState> state) : state_(std::move(state)) {}
  std::optional<PortCheck> Result() override {
    const std::lock_guard lock(state_->mutex);
    return state_->result;
  }

 private:
  std::shared_ptr<OpenState> state_;
};

class DoneOpen final : public PendingOpen {
 public:
  explicit DoneOpen(PortCheck check) : check_(std::move(check)) {}
  std::optional<PortCheck> Result() override { return check_; }

 private:
  PortCheck check_;
};

}  // namespace

std::unique_ptr<PendingOpen> OpenOnThread(std::function<PortCheck()> open) {
  auto state = std::make_shared<OpenState>();
  // Detached: an open that never comes back must not hold up the one who asked, nor the end of
  // the program.
  std::thread([state, open = std::move(open)] {
    PortCheck check = open();
    const std::lock_guard lock(state->mutex);
    state->result = std::move(check);
  }).detach();
  return std::make_unique<ThreadOpen>(std::move(state));
}

std::unique_ptr<PendingOpen> OpenDone(PortCheck check) {
  return std::make_unique<DoneOpen>(std::move(check));
}

bool PortListed(SerialPortList& ports, ComPort port) {
  const std::vector<SerialPort> present = ports.PresentNumbers();
  return std::any_of(present.begin(), present.end(),
                     [port](const SerialPort& listed) { return listed.number == port.number; });
}

std::optional<ComPort> ComPort::FromName(std::wstring_view name) {
  const int number = ComPortNumber(name);
  return number > 0 ? std::optional(ComPort{number}) : std::nullopt;
}

std::string ComPort::Name() const { return number > 0 ? "COM" + std::to_string(number) : ""; }

std::wstring ComPort::WideName() const {
  return number > 0 ? L"COM" + std::to_wstring(number) : L"";
}

int ComPortNumber(std::wstring_view name) {
  if (name.size() < 4 || name.size() > 6) {
    return 0;
  }
  for (size_t i = 0; i < 3; ++i) {
    if ((name[i] | 0x20) != L"com"[i]) {
      return 0;
    }
  }
  // "COM012" is no port's name: the system names them without leading zeros.
  if (name[3] == L'0') {
    return 0;
  }
  int number = 0;
  for (wchar_t c : name.substr(3)) {
    if (c < L'0' || c > L'9') {
      return 0;
    }
    number = number * 10 + (c - L'0');
  }
  return number <= kHighestComPort ? number : 0;
}

}  // namespace quorvel
