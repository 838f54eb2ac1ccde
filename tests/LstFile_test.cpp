/*
 * Checks how TListFile reads sections and values out of a list file made of [name] and [/name]
 * tags with lines of fields between bars. Each case writes its bytes to files.lst in a scratch
 * folder and reads them back through a new reader. ReadSection gives the trimmed lines of a
 * section, or the one line FAIL when there are none; ReadValue looks for a key in the section's
 * lines and gives an empty string when it finds none. The file is needed at each read, not when
 * the reader is made.
 */
#include "engine/LstFile.h"

#include <gtest/gtest.h>

#include "tests/ExampleList.h"
#include "tests/TestFiles.h"
#include "util/Exceptions.h"

namespace {

using Lines = std::vector<std::string>;

class ListFileTest : public testing::Test {
 protected:
  // A reader of a list file holding bytes.
  TListFile List(const std::string& bytes) {
    // Each call replaces the same files.lst, so be done with one reader before asking for the
    // next.
    WriteFileBytes(Dir / "files.lst", bytes);
    return TListFile(Dir / "files.lst");
  }

  ScratchDir Dir;
};

TEST_F(ListFileTest, ReadsTheSectionsOfAList) {
  TListFile list = List(kExampleList);
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "42");
  EXPECT_EQ(list.ReadValue("settings", "ModHosts"), "1");
  EXPECT_EQ(list.ReadSection("hosts").Lines, Lines{"192.0.2.10|loginhost"});
  EXPECT_EQ(list.ReadSection("self").Lines,
            Lines{"launcher.exe|0cc175b9c0f1b6a831c399e269772661|412087"});
  EXPECT_EQ(list.ReadSection("files_normal").Lines,
            Lines{"data\\maps.dat|d41d8cd98f00b204e9800998ecf8427e|14"});
  // Every read starts from the beginning: order does not matter.
  EXPECT_EQ(list.ReadSection("files_critical").Lines,
            Lines{"system\\dm.exe|900150983cd24fb0d6963f7d28e17f72|1834211"});
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "42");
}

TEST_F(ListFileTest, SectionContent) {
  // A tag must match in case once the blanks around it are trimmed, which is why a byte-order mark
  // hides the first one. Without its closing tag a section runs to the end of the file and takes
  // in other sections' tags as lines. FAIL as content looks the same as a missing section.
  const struct {
    const char* what;
    std::string bytes;
    Lines section;
  } cases[] = {
      {"missing", "[other]\na\n[/other]\n", {"FAIL"}},
      {"only blank lines", "[s]\n \n\t\n\n[/s]\n", {"FAIL"}},
      {"empty file", "", {"FAIL"}},
      {"tags with blanks around them", "  [s]\t\n a \n\t[/s] \n", {"a"}},
      {"tag in capitals", "[S]\na\n[/S]\n", {"FAIL"}},
      {"spaces inside fields kept", "[s]\n  a | b  \n[/s]\n", {"a | b"}},
      {"control bytes trimmed", "[s]\n\x01x\x1f\n[/s]\n", {"x"}},
      {"lone CR dropped", "[s]\na\rb\n[/s]\n", {"ab"}},
      {"no closing tag", "[s]\na\n[t]\nb\n[/t]\n", {"a", "[t]", "b", "[/t]"}},
      {"first of two sections", "[s]\na\n[/s]\n[s]\nb\n[/s]\n", {"a"}},
      {"text around sections", "junk\n[s]\na\n[/s]\nmore junk\n", {"a"}},
      {"1Ah ends the file",
       "[s]\na\n\x1a"
       "b\n[/s]\n",
       {"a"}},
      {"section after 1Ah", "\x1a[s]\na\n[/s]\n", {"FAIL"}},
      {"byte-order mark", "\xef\xbb\xbf[s]\na\n[/s]\n", {"FAIL"}},
      {"FAIL as content", "[s]\nFAIL\n[/s]\n", {"FAIL"}},
      {"no line end at the end", "[s]\na", {"a"}},
  };
  for (const auto& c : cases) EXPECT_EQ(List(c.bytes).ReadSection("s").Lines, c.section) << c.what;
}

TEST_F(ListFileTest, KeysAreReadFromBothEndsOfTheLine) {
  // Empty fields at either end do not count; then the first field is the key and the last one the
  // value. So Rev|41|42 gives 42, and Rev| has one field left, which serves as both and gives Rev.
  // Blanks are trimmed from the line, not from its fields: " Rev|42" matches, "Rev |42" does not.
  const struct {
    std::string line;
    std::string value;
  } cases[] = {
      {"Rev|42", "42"}, {"Rev|41|42", "42"}, {"|Rev|42", "42"}, {"Rev|", "Rev"},    {"Rev", "Rev"},
      {"rev|42", ""},   {" Rev|42", "42"},   {"Rev |42", ""},   {"Rev|4 2", "4 2"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(List("[settings]\n" + c.line + "\n[/settings]\n").ReadValue("settings", "Rev"),
              c.value)
        << c.line;
}

TEST_F(ListFileTest, ValueLookupCases) {
  EXPECT_EQ(List("[s]\nk|1\nk|2\n[/s]\n").ReadValue("s", "k"), "1");
  // The search ends with the first section of that name, even when a later one has the key.
  EXPECT_EQ(List("[s]\na|1\n[/s]\n[s]\nk|2\n[/s]\n").ReadValue("s", "k"), "");
  EXPECT_EQ(List("[s]\nk|1\n").ReadValue("s", "k"), "1");
  EXPECT_EQ(List("[s]\na|1\n").ReadValue("s", "k"), "");
  EXPECT_EQ(List("[t]\nk|1\n[/t]\n").ReadValue("s", "k"), "");
  EXPECT_EQ(List("[s]\nk|1\n[/s]\nk|2\n").ReadValue("s", "k"), "1");
}

TEST_F(ListFileTest, ALineOfBarsOnlyRaisesTheListIndexErrorBeforeTheKey) {
  // A line of bars has no field to take as the key. The search stops at the first match, so such a
  // line does harm only before the key; ReadSection does not split lines and returns it as it is.
  EXPECT_THROW(List("[s]\n|||\nk|1\n[/s]\n").ReadValue("s", "k"), EStringListError);
  EXPECT_EQ(List("[s]\nk|1\n|\n[/s]\n").ReadValue("s", "k"), "1");
  EXPECT_EQ(List("[s]\n|||\n[/s]\n").ReadSection("s").Lines, Lines{"|||"});
}

// Launchers already in players' hands read a list with deltas as the same list without them.
TEST_F(ListFileTest, ADeltasSectionChangesNothingTheOtherReadsGive) {
  const std::string list = kExampleList;
  const std::string deltas = "[deltas]\r\n" + std::string(32, 'a') + "|" + std::string(32, 'b') +
                             "|1234|" + std::string(64, 'c') + "\r\nnot a delta\r\n[/deltas]\r\n";
  // Cuts the list between two sections, so that the deltas also get tried in its middle.
  const size_t afterHosts = list.find("[self]");
  const std::string lists[] = {
      list + deltas,  // where the publishing tool writes it, after "files_normal"
      deltas + list, list.substr(0, afterHosts) + deltas + list.substr(afterHosts),
      list + deltas.substr(0, deltas.find("[/deltas]")),  // not closed
  };
  const auto reads = [this](const std::string& bytes) {
    TListFile reader = List(bytes);
    Lines all{reader.ReadValue("settings", "Rev"), reader.ReadValue("settings", "ModHosts")};
    for (const char* section : {"hosts", "self", "files_critical", "files_normal"})
      for (const std::string& line : reader.ReadSection(section)) all.push_back(line);
    return all;
  };
  const Lines without = reads(list);
  // Two values and one line from each of four sections: 2 + 4 = 6.
  EXPECT_EQ(without.size(), 6u);
  for (const std::string& bytes : lists) {
    EXPECT_EQ(reads(bytes), without) << bytes;
    // The line that is no delta counts as well, since ReadSection does not judge what the lines
    // hold. The unclosed section also gives 2, as it stands last and has nothing after it to take
    // in.
    EXPECT_EQ(List(bytes).ReadSection("deltas").Count(), 2) << bytes;
  }
  EXPECT_EQ(List(list).ReadSection("deltas").Lines, Lines{"FAIL"});
}

TEST_F(ListFileTest, AMissingFileRaisesAnInputOutputErrorOnEveryRead) {
  // Making the reader for a missing file raises nothing; the error comes with the reads, and a
  // first failure does not change the second.
  TListFile list(Dir / "files.lst");
  EXPECT_THROW(list.ReadSection("s"), EInOutError);
  EXPECT_THROW(list.ReadValue("s", "k"), EInOutError);
}

}  // namespace
