#include "util/TextFile.h"

#include <gtest/gtest.h>

#include "tests/TestFiles.h"
#include "util/Exceptions.h"

namespace {

std::vector<std::string> Lines(const std::string& path) {
  TTextFile file(path);
  file.Reset();
  std::vector<std::string> lines;
  for (std::string line; file.ReadLine(line);) lines.push_back(line);
  return lines;
}

TEST(TextFile, SplitsLinesAtLfAndCrLfAndStopsAt1Ah) {
  ScratchDir dir;
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb\r\nc", {"a", "b", "c"}},
      {"a\r\n\r\nb\n", {"a", "", "b"}},
      {"a\rb\r\r\nc\r", {"ab", "c"}},  // a lone CR is dropped and ends nothing
      {"a\nb\x1a\nc\n", {"a", "b"}},
      {"\x1a"
       "a\n",
       {}},
      {"", {}},
      {"\n", {""}},
      {" \tx \n", {" \tx "}},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / "t.txt", c.bytes);
    EXPECT_EQ(Lines(dir / "t.txt"), c.lines) << c.bytes;
  }
}

TEST(TextFile, ReadsLinesLongerThanItsBufferAndCrLfAcrossTheBufferEdge) {
  ScratchDir dir;
  const std::string longLine(200000, 'x');
  // The CR of the second line is the last byte of the first 64 KiB read, its LF the next one's
  // first.
  const std::string first(65536 - 10, 'a');
  const std::string second(8, 'b');
  WriteFileBytes(dir / "t.txt", first + "\n" + second + "\r\n" + longLine + "\nend");
  EXPECT_EQ(Lines(dir / "t.txt"), (std::vector<std::string>{first, second, longLine, "end"}));
}

TEST(TextFile, ResetStartsAgainFromTheBeginning) {
  ScratchDir dir;
  WriteFileBytes(dir / "t.txt", "one\ntwo\n");
  TTextFile file(dir / "t.txt");
  std::string line;
  file.Reset();
  ASSERT_TRUE(file.ReadLine(line));
  file.Reset();
  ASSERT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "one");
}

TEST(TextFile, AFileThatCannotBeOpenedRaisesAnInputOutputError) {
  ScratchDir dir;
  TTextFile missing(dir / "missing.txt");
  EXPECT_THROW(missing.Reset(), EInOutError);
  TTextFile folder(dir / "");
  EXPECT_THROW(folder.Reset(), EInOutError);
}

}  // namespace
