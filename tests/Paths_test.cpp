#include "engine/Paths.h"

#include <gtest/gtest.h>

namespace {

TEST(IsPlainRelativePath, AcceptsPathsInsideTheBaseFolderOnly) {
  const struct {
    const char* path;
    bool plain;
  } cases[] = {
      {"x.dat", true},
      {"sub\\x.dat", true},
      {"x..y.dat", true},
      {"a/b\\c.dat", true},
      {"...x", true},
      {"console.dat", true},
      {"com10.dat", true},
      {"lpt10.txt", true},
      {"COM\xb9x.dat", true},
      {"COM\xc2\xb9.dat", true},  // "COM¹" in UTF-8: five characters in Windows-1252
      {"nul2.txt", true},
      {"", false},
      {"..\\x.dat", false},
      {"a\\..\\b.dat", false},
      {"a/../b.dat", false},
      {"..", false},
      {"\\x.dat", false},
      {"/x.dat", false},
      {"C:\\x.dat", false},
      {"x.dat:stream", false},
      {"CON", false},
      {"con.txt", false},
      {"sub\\Nul.tar.gz", false},
      {"AUX", false},
      {"prn.dat", false},
      {"COM1", false},
      {"lpt9.log", false},
      {"data\\com3\\x.dat", false},
      {"COM0", false},
      {"lpt0.log", false},
      {"COM\xb9", false},
      {"com\xb2.txt", false},
      {"sub\\Com\xb3\\x.dat", false},
      {"LPT\xb9.dat", false},
      {"lpt\xb2", false},
      {"Lpt\xb3 .tar.gz", false},
      {"NUL .txt", false},
      {"x.", false},
      {"x ", false},
      {"dir.\\x.dat", false},
      {"dir \\x.dat", false},
      {".", false},
      {"a\\.\\b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainRelativePath(c.path), c.plain) << c.path;
}

}  // namespace

namespace {

TEST(IsPlainFileName, AcceptsNamesThatAScriptCanUseBare) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"launcher.exe", true}, {"Glintpost-2.exe", true},
      {"a.b.c", true},        {"", false},
      {".", false},           {"..", false},
      {"..\\x.exe", false},   {"sub\\x.exe", false},
      {"sub/x.exe", false},   {"*", false},
      {"a b.exe", false},     {"a&b.exe", false},
      {"%x%.exe", false},     {"a\"b", false},
      {"a'b", false},         {"x.exe:s", false},
      {"x\tz", false},        {"x\x7f", false},
      {"a^b", false},         {"a!b", false},
      {"a(b)", false},        {"a;b", false},
      {"a,b", false},         {"a=b", false},
      {"a<b", false},         {"a>b", false},
      {"a|b", false},         {"a?b", false},
      {"CON", false},         {"nul.exe", false},
      {"COM0.exe", false},    {"lpt\xb3.exe", false},
      {"x.exe.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

TEST(IsDeviceName, TakesPortNumbersFromZeroToNineAndTheSuperscriptsOneToThree) {
  // B0h is "°" and BCh "¼" in Windows-1252; C2h B2h is "²" in UTF-8.
  const struct {
    const char* name;
    bool device;
  } cases[] = {
      {"con", true},          {"Prn.x", true},        {"COM0", true},          {"lpt9", true},
      {"com\xb9", true},      {"LPT\xb2.a.b", true},  {"Com\xb3  .txt", true}, {"COM", false},
      {"COM10", false},       {"LPT\xb9\xb9", false}, {"com\xbc", false},      {"COM\xb0", false},
      {"lpt\xc2\xb2", false}, {"CONSOLE", false},     {"xCOM1", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDeviceName(c.name), c.device) << c.name;
}

}  // namespace
