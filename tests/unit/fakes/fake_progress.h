// A progress bar that remembers every value it was given.
#pragma once

#include <vector>

#include "bus/kel_wrapper.h"

namespace quorvel::test {

class FakeProgress final : public ProgressIndicator {
 public:
  void SetMin(double newMin) override { min = newMin; }
  void SetMax(double newMax) override { max = newMax; }
  void SetValue(double newValue) override {
    value = newValue;
    values.push_back(newValue);
  }
  double Min() const override { return min; }
  double Max() const override { return max; }
  double Value() const override { return value; }
  void SetVisible(bool shown) override { visible = shown; }
  double Step() const override { return step; }

  // A new bar's range, as the window control starts out.
  double min = 0;
  double max = 100;
  double value = 0;
  bool visible = false;
  double step = 0;  // what a pixel is worth; 0: every value shows
  std::vector<double> values;
};

}  // namespace quorvel::test
