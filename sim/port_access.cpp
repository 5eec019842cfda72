#include "port_access.h"

namespace zvntsim {
namespace {

// ERROR_FILE_NOT_FOUND, what opening a port the PC does not have gives.
constexpr uint32_t kNoSuchPort = 2;

class NoPorts final : public PortAccess {
 public:
  PortOpening open(int) override { return {nullptr, kNoSuchPort}; }
  void releaseLater(std::unique_ptr<HeldPort>, LateRelease) override {}
};

}  // namespace

PortAccess& noPorts() {
  static NoPorts none;
  return none;
}

}  // namespace zvntsim
