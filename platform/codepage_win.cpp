#include <windows.h>

#include <array>

#include "platform/codepage.h"

namespace platform {

bool IsLeadByte(unsigned char byte) {
  // Asked once per byte value: the code page does not change while the program runs.
  static const std::array<bool, 256> lead = [] {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b) table[b] = IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE;
    return table;
  }();
  return lead[byte];
}

}  // namespace platform
