// The calling window's progress bar, as the work that moves it sees it.
#pragma once

namespace quorvel {

class ProgressIndicator {
 public:
  virtual ~ProgressIndicator() = default;
  virtual void SetMin(double value) = 0;
  virtual void SetMax(double value) = 0;
  virtual void SetValue(double value) = 0;
  virtual double Min() const = 0;
  virtual double Max() const = 0;
  virtual double Value() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // The least change of the value that shows on screen (a pixel's worth); 0 where every change
  // shows. The search sets a new value only when it would move the drawn bar.
  virtual double Step() const { return 0; }
};

}  // namespace quorvel
