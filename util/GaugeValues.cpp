/*
 * Keeps a gauge's position within its maximum; both setters compare Percent() before and after to
 * report a visible change.
 */
#include "util/GaugeValues.h"

#include <algorithm>
#include <string>

#include "util/Exceptions.h"

int32_t TGaugeValues::Percent() const {
  if (Max == 0) return -1;
  // In 32 bits the product would overflow once Position exceeds 21474836.
  return static_cast<int32_t>(static_cast<int64_t>(Position) * 100 / Max);
}

bool TGaugeValues::SetMaxValue(int32_t value) {
  if (value < 0)
    throw EInvalidOperation("Gauge maximum must not be negative (" + std::to_string(value) + ")");
  const int32_t shown = Percent();
  Max = value;
  Position = std::min(Position, Max);
  return Percent() != shown;
}

bool TGaugeValues::SetProgress(int32_t value) {
  const int32_t shown = Percent();
  Position = std::clamp(value, 0, Max);
  // With Max 1000, going from 10 to 19 stays at 1 and returns false.
  return Percent() != shown;
}
