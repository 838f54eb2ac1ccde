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
      {"lpt0", true},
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
      {"x.exe.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
}

}  // namespace
