// Field splitting in a double-byte code page. Runs as its own test, with Wine started in a
// Japanese locale (code page 932); the main run leaves it out.
#include <windows.h>

#include <gtest/gtest.h>

#include "util/Misc.h"

namespace {

TEST(DoubleByteCodePage, ABarThatIsTheSecondByteOfACharacterDoesNotCut) {
  ASSERT_EQ(GetACP(), 932u) << "run under code page 932";
  // 81h 7Ch is one character whose second byte is "|".
  EXPECT_EQ(SplitFields("data\\\x81\x7c.dat|md5|7", "|").Lines,
            (std::vector<std::string>{"7", "md5", "data\\\x81\x7c.dat"}));
  EXPECT_EQ(SplitFields("\x81\x7c|\x81\x7c", "|").Lines,
            (std::vector<std::string>{"\x81\x7c", "\x81\x7c"}));
  // A single-byte katakana (A6h) is no lead byte: the bar after it cuts.
  EXPECT_EQ(SplitFields("\xa6|x", "|").Lines, (std::vector<std::string>{"x", "\xa6"}));
}

}  // namespace
