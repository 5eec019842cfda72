#include "unit/fakes/fake_host.h"

namespace quorvel::test {

Quorvel1* FakeHost::LoadQuorvel1() {
  if (!quorvel1) {
    journal_.push_back("LoadQuorvel1");
    if (failLoad) {
      return nullptr;
    }
    quorvel1 = std::make_unique<Quorvel1>(shared_, api_, bus_, boxes_, quorvel1View, *this);
    quorvel1Life = Life::Open;
    quorvel1->OnLoad();
  }
  return quorvel1.get();
}

void FakeHost::UnloadComSet() {
  if (comSetLife != Life::Open) {
    return;
  }
  journal_.push_back("UnloadComSet");
  comSetLife = Life::Going;
  comSet_->OnUnload();
  comSetLife = Life::Gone;
}

void FakeHost::UnloadQuorvel1() {
  if (quorvel1Life != Life::Open) {
    return;
  }
  journal_.push_back("UnloadQuorvel1");
  quorvel1Life = Life::Going;
  quorvel1->OnUnload();
  quorvel1Life = Life::Gone;
}

}  // namespace quorvel::test
