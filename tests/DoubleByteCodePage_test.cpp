// Field splitting in a double-byte code page. Runs as its own test, with Wine started in a
// Japanese locale (code page 932); the main run leaves it out.
#include <windows.h>

#include <gtest/gtest.h>

#include "engine/Paths.h"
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

TEST(DoubleByteCodePage, APathIsCheckedCharacterByCharacter) {
  ASSERT_EQ(GetACP(), 932u) << "run under code page 932";
  const std::string cut =
      "a character of the name has \"\\\" as its second byte, which the launcher reads as a "
      "folder separator";
  const struct {
    const char* path;
    std::string problem;
  } cases[] = {
      {"data\\\x81\x7c.dat", ""},  // 81h 7Ch: its second byte is "|"
      {"\x95\x5c.dat", cut},       // 95h 5Ch: its second byte is "\"
      {"data\\\x95\x5c", cut},
      {"\x81\x7c|x", "the name holds \"|\", which separates the list's fields"},
      {"\xa6|x", "the name holds \"|\", which separates the list's fields"},  // A6h: one byte
      {"\x81\x7c\\", "the name begins or ends with a folder separator or holds two in a row"},
  };
  for (const auto& c : cases) EXPECT_EQ(PathProblem(c.path), c.problem) << c.path;
}

}  // namespace
