/*
 * Compares file lists built in memory and checks the differences in two renderings, the lines of
 * ChangesText and the JSON of ChangesJson. CompareLists takes the old list by pointer, and a null
 * pointer means that nothing was published before. Two tests derive their lists from Published(),
 * so each expected line traces back to one altered field. The last test hands the JSON to python3,
 * which must be installed for it to pass.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/TestFiles.h"
#include "tools/publish/build/ListChanges.h"

namespace {

// Two different digests in MD5's form of 32 hex digits. An entry going from kA to kB counts as
// changed even at equal size, as system\dm.exe does below with 10 bytes on both sides.
const char kA[] = "0cc175b9c0f1b6a831c399e269772661";
const char kB[] = "92eb5ffee6ae2fec3ad71c777531578f";

// The common starting point. Names carry backslashes as they do in a list, while both renderings
// show them with "/".
FileList Published() {
  FileList list;
  list.Revision = 3;
  list.ModHosts = true;
  list.Hosts = {{"192.0.2.10", "login.example"}, {"192.0.2.11", "chat.example"}};
  list.Self = ListEntry{"Glintpost.exe", kA, 100};
  list.Critical = {{"system\\dm.exe", kA, 10}, {"system\\gone.dll", kA, 11}};
  list.Normal = {{"data\\a.dat", kA, 12}, {"data\\moved.dat", kA, 13}, {"data\\same.dat", kA, 14}};
  return list;
}

// Every kind of change at once, each shown once; names in Windows-1252 come out in UTF-8.
TEST(ListChanges, NamesEveryKindOfChange) {
  FileList next = Published();
  next.Revision = 4;
  next.ModHosts = false;
  // Hosts are compared as pairs of address and name, so a new address for chat.example shows as
  // one host added and one removed.
  next.Hosts = {{"192.0.2.10", "login.example"}, {"198.51.100.1", "chat.example"}};
  next.Self = ListEntry{"Glintpost.exe", kB, 101};
  // data\moved.dat keeps its digest and size but changes section, which gives a single "moved"
  // line, not an added and a removed one. system\gone.dll is in neither section any more and so is
  // removed.
  next.Critical = {{"system\\dm.exe", kB, 10}, {"data\\moved.dat", kA, 13}};
  // Byte EB is U+00EB in Windows-1252, which UTF-8 writes as C3 AB.
  next.Normal = {{"data\\a.dat", kA, 12}, {"data\\same.dat", kA, 14}, {"docs\\Zo\xEB.txt", kB, 9}};
  const FileList published = Published();
  const ListChanges changes = CompareLists(&published, next);
  EXPECT_FALSE(changes.ContentUnchanged());
  EXPECT_EQ(ChangesText(changes, 1252),
            "revision 3 -> 4\n"
            "added    docs/Zo\xC3\xAB.txt\n"
            "changed  system/dm.exe\n"
            "removed  system/gone.dll\n"
            "moved    data/moved.dat to files_critical\n"
            "self     changed Glintpost.exe\n"
            "host +   198.51.100.1 chat.example\n"
            "host -   192.0.2.11 chat.example\n"
            "ModHosts 1 -> 0\n");
  EXPECT_EQ(JsonText(ChangesJson(changes, 1252)),
            "{\"revision\":{\"old\":3,\"new\":4},\"added\":[\"docs/Zo\xC3\xAB.txt\"],"
            "\"changed\":[\"system/dm.exe\"],\"removed\":[\"system/gone.dll\"],"
            "\"moved\":[{\"name\":\"data/moved.dat\",\"to\":\"files_critical\"}],"
            "\"self\":{\"old\":\"Glintpost.exe\",\"new\":\"Glintpost.exe\",\"changed\":true},"
            "\"hosts\":{\"added\":[{\"address\":\"198.51.100.1\",\"name\":\"chat.example\"}],"
            "\"removed\":[{\"address\":\"192.0.2.11\",\"name\":\"chat.example\"}]},"
            "\"modHosts\":{\"old\":true,\"new\":false}}");
}

// The self entry and the hosts each gone, or made for the first time, and a list that changes
// nothing but its revision.
TEST(ListChanges, TellsAFirstPublishAndAListThatOnlyRises) {
  const FileList published = Published();
  FileList next = published;
  next.Revision = 5;
  // Revision 3 -> 5 still gets its line in the text, yet ContentUnchanged leaves the revision out
  // of account.
  const ListChanges same = CompareLists(&published, next);
  EXPECT_TRUE(same.ContentUnchanged());
  EXPECT_EQ(ChangesText(same, 1252), "revision 3 -> 5\n");

  // ModHosts stays true in both lists, so clearing the hosts alone brings no ModHosts line.
  next.Self.reset();
  next.Hosts.clear();
  EXPECT_EQ(ChangesText(CompareLists(&published, next), 1252),
            "revision 3 -> 5\n"
            "self     removed (was Glintpost.exe)\n"
            "host -   192.0.2.10 login.example\n"
            "host -   192.0.2.11 chat.example\n");

  // Without an old list everything counts as added. The files come sorted by name across both
  // sections, data/ before system/ although Critical precedes Normal in the list, and ModHosts is
  // compared with 0.
  const ListChanges first = CompareLists(nullptr, published);
  EXPECT_EQ(ChangesText(first, 1252),
            "revision none -> 3\n"
            "added    data/a.dat\n"
            "added    data/moved.dat\n"
            "added    data/same.dat\n"
            "added    system/dm.exe\n"
            "added    system/gone.dll\n"
            "self     added Glintpost.exe\n"
            "host +   192.0.2.10 login.example\n"
            "host +   192.0.2.11 chat.example\n"
            "ModHosts 0 -> 1\n");
}

// The JSON is read by Python's own parser, names with quotes, backslashes and control bytes too;
// a byte that the code page does not know, shown as it is, becomes U+FFFD.
TEST(ListChanges, WritesJsonThatParses) {
  FileList next;
  next.Revision = 1;
  next.Normal = {{"a\"b.dat", kA, 1},
                 {std::string("tab\there.dat"), kA, 1},
                 {"Zo\xEB.dat", kA, 1},
                 {"x\x81.dat", kA, 1}};
  const ScratchDir dir;
  WriteFileBytes(dir / "changes.json", JsonText(ChangesJson(CompareLists(nullptr, next), 1252)));
  const std::string check =
      "python3 -c 'import json,sys; d=json.load(open(sys.argv[1], encoding=\"utf-8\")); "
      "assert d[\"revision\"] == {\"old\": None, \"new\": 1}, d; "
      "assert d[\"added\"] == [\"Zo\\u00eb.dat\", \"a\\\"b.dat\", \"tab\\there.dat\", "
      "\"x\\ufffd.dat\"], d' '" +
      (dir / "changes.json") + "'";
  // A failed assert or a parse error ends python3 with a non-zero status.
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
