#pragma once

#include <cstdint>

// The values behind a progress gauge: minimum 0, a maximum that starts at 100, and a position
// kept within 0 .. maximum. The gauge shows position × 100 / maximum per cent, truncated, and
// nothing while the maximum is 0; it redraws only when that shown value changes.
class TGaugeValues {
 public:
  int32_t MaxValue() const { return Max; }
  int32_t Progress() const { return Position; }
  // The per cent shown, or -1 when nothing is shown (maximum 0).
  int32_t Percent() const;

  // Both return true when the shown value changed, that is when the gauge must redraw.
  // A negative maximum raises EInvalidOperation; lowering the maximum below the position
  // lowers the position to it.
  bool SetMaxValue(int32_t value);
  bool SetProgress(int32_t value);

 private:
  int32_t Max = 100;
  int32_t Position = 0;
};
