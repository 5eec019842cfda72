// The program's two windows as the handlers see them: the axis window's logic runs on a fake
// view, and unloading a window runs its unload handler once, as destroying a real one does.
#pragma once

#include <memory>

#include "unit/fakes/fake_quorvel1_view.h"
#include "unit/fakes/journal.h"
#include "windows/com_set.h"
#include "windows/quorvel1.h"

namespace quorvel::test {

enum class Life { NotLoaded, Open, Going, Gone };

class FakeHost final : public WindowHost {
 public:
  FakeHost(MainModule& shared, const ZvntApi& api, KelWrapper& bus, MessageBoxService& boxes,
           Journal& journal)
      : shared_(shared), api_(api), bus_(bus), boxes_(boxes), journal_(journal) {}

  // The set-up window is open from the start, as the program opens it first.
  void AttachComSet(ComSet& comSet) {
    comSet_ = &comSet;
    comSetLife = Life::Open;
  }

  Quorvel1* LoadQuorvel1() override;
  bool Quorvel1Loaded() const override { return quorvel1Life == Life::Open; }
  void ShowQuorvel1() override { journal_.push_back("ShowQuorvel1"); }
  void HideComSet() override { journal_.push_back("HideComSet"); }
  void UnloadComSet() override;
  void UnloadQuorvel1() override;

  // The axis window cannot be created, as when the system is out of window handles.
  bool failLoad = false;
  FakeQuorvel1View quorvel1View;
  std::unique_ptr<Quorvel1> quorvel1;
  Life comSetLife = Life::NotLoaded;
  Life quorvel1Life = Life::NotLoaded;

 private:
  MainModule& shared_;
  const ZvntApi& api_;
  KelWrapper& bus_;
  MessageBoxService& boxes_;
  Journal& journal_;
  ComSet* comSet_ = nullptr;
};

}  // namespace quorvel::test
