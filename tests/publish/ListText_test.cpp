/*
 * Checks the text form of a file list in both directions. ListText turns a FileList into text,
 * which is compared byte for byte, and ReadListPackage reads such text back from a bzip2 package.
 * The reader reports lines it cannot use through a vector of problems instead of failing, so the
 * reading test looks at both the entries and the messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ExampleList.h"
#include "tests/TestFiles.h"
#include "tools/publish/common/FileList.h"
#include "tools/publish/common/ListReading.h"
#include "util/Stream.h"

namespace {

// One entry in each section except [deltas]; a different order of sections or fields, or another
// line end, breaks the equality with kExampleList.
TEST(ListText, WritesEverySectionInTheLaunchersFormat) {
  FileList list;
  list.Revision = 42;
  list.ModHosts = true;
  list.Hosts = {{"192.0.2.10", "loginhost"}};
  list.Self = ListEntry{"launcher.exe", "0cc175b9c0f1b6a831c399e269772661", 412087};
  list.Critical = {{"system\\dm.exe", "900150983cd24fb0d6963f7d28e17f72", 1834211}};
  list.Normal = {{"data\\maps.dat", "d41d8cd98f00b204e9800998ecf8427e", 14}};
  EXPECT_EQ(ListText(list), kExampleList);
}

// [settings] is written even when nothing in it is switched on, with false as 0, and the last line
// ends in CRLF like the others.
TEST(ListText, LeavesEmptySectionsOut) {
  FileList list;
  list.Revision = 7;
  list.Normal = {{"a.dat", "d41d8cd98f00b204e9800998ecf8427e", 14}};
  EXPECT_EQ(ListText(list),
            "[settings]\r\nRev|7\r\nModHosts|0\r\n[/settings]\r\n"
            "[files_normal]\r\na.dat|d41d8cd98f00b204e9800998ecf8427e|14\r\n[/files_normal]\r\n");
}

// [deltas] follows [files_normal], and reads back as written; a line that launchers skip is a
// problem that names the section, and the others are still read.
TEST(ListText, DeltasReadBackAndLinesLaunchersSkipAreProblems) {
  const std::string a(32, 'a'), b(32, 'b'), blake(64, 'c');
  FileList list;
  list.Revision = 7;
  list.Normal = {{"a.dat", a, 14}};
  // Sizes 2147483647, the largest signed 32-bit number, and 1 are the two ends of the accepted
  // range; 2147483648 and 0 among the skipped lines lie just outside it.
  list.Deltas = {{a, b, 2147483647, blake}, {b, a, 1, blake}};
  const std::string text = ListText(list);
  EXPECT_TRUE(text.ends_with("[/files_normal]\r\n[deltas]\r\n" + a + "|" + b + "|2147483647|" +
                             blake + "\r\n" + b + "|" + a + "|1|" + blake + "\r\n[/deltas]\r\n"))
      << text;
  // The reader expects a package, so the text is compressed first and then read from memory.
  const auto read = [](const std::string& listText, std::vector<std::string>& problems) {
    const std::string package = Compress(listText);
    TBytesStream stream(package);
    return ReadListPackage(stream, problems);
  };
  std::vector<std::string> problems;
  EXPECT_EQ(read(text, problems).Deltas, list.Deltas);
  EXPECT_EQ(problems, std::vector<std::string>{});

  const std::string skipped[] = {
      a + "|" + b + "|10",                              // no digest
      a + "|" + b + "|10|" + blake + "|x",              // a field more
      a + "|" + b + "|0|" + blake,                      // empty
      a + "|" + b + "|2147483648|" + blake,             // larger than a launcher takes
      a + "|" + b + "|1e3|" + blake,                    // no number
      a + "|" + std::string(32, 'B') + "|10|" + blake,  // upper case
      a + "|" + b + "|10|" + std::string(63, 'c'),      // digest too short
      a.substr(1) + "|" + b + "|10|" + blake,           // MD5 too short
  };
  for (const std::string& line : skipped) {
    // Puts the bad line after the two good ones, inside the section. Equal Deltas then show both
    // that the good entries were kept and that the bad one was not added.
    const std::string damaged = text.substr(0, text.find("[/deltas]")) + line + "\r\n[/deltas]\r\n";
    // Emptied for each line, so that a message about the line before cannot count for this one.
    problems.clear();
    EXPECT_EQ(read(damaged, problems).Deltas, list.Deltas) << line;
    EXPECT_EQ(problems, std::vector<std::string>{"[deltas] \"" + line +
                                                 "\": not NEW_MD5|BASE_MD5|SIZE|BLAKE2B"});
  }
}

}  // namespace
