#include "engine/ServedUrl.h"

#include <gtest/gtest.h>

namespace {

const char kBase[] = "http://example.net/upd/patch/";

TEST(ServedUrl, IsTheNameInUtf8WithEveryByteButTheUnreservedOnesEncoded) {
  const struct {
    const char* name;
    unsigned codePage;
    const char* url;
  } cases[] = {
      {"system\\dm.exe.bz2", 1252, "system/dm.exe.bz2"},
      {"a b.txt.bz2", 1252, "a%20b.txt.bz2"},
      {"AZaz09-._~/x", 1252, "AZaz09-._~/x"},
      {"%#?+&=;@!$'()*,:[]", 1252, "%25%23%3F%2B%26%3D%3B%40%21%24%27%28%29%2A%2C%3A%5B%5D"},
      {"\x7f\x01", 1252, "%7F%01"},
      // ë, ä, ö in Windows-1252 are C3 AB, C3 A4, C3 B6 in UTF-8.
      {"docs\\Zo\xeb credits.txt", 1252, "docs/Zo%C3%AB%20credits.txt"},
      {"data\\St\xe4"
       "dte\\K\xf6ln map.dat",
       1252, "data/St%C3%A4dte/K%C3%B6ln%20map.dat"},
      {"\x80", 1252, "%E2%82%AC"},  // the euro sign
      // In code page 932: 83h 5Ch (U+30BD) and 95h 5Ch (U+8868), whose second byte is no "\".
      {"\x83\x5c.dat", 932, "%E3%82%BD.dat"},
      {"data\\\x95\x5c\\\x83\x5c", 932, "data/%E8%A1%A8/%E3%82%BD"},
      {"\xa6", 932, "%EF%BD%A6"},  // a single-byte katakana
      {"Zo\xc3\xab", 65001, "Zo%C3%AB"},
      {"", 1252, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ServedUrl(kBase, c.name, c.codePage), kBase + std::string(c.url)) << c.name;
}

TEST(ServedUrl, IsEmptyForANameThatIsNoTextInItsCodePage) {
  const struct {
    const char* name;
    unsigned codePage;
  } cases[] = {
      {"a\\\x83", 932},     // a lead byte without its second byte
      {"Zo\xeb", 65001},    // a Windows-1252 letter read as UTF-8
      {"\xc3", 65001},      // cut short
      {"\xc0\xaf", 65001},  // an overlong "/"
  };
  for (const auto& c : cases) EXPECT_EQ(ServedUrl(kBase, c.name, c.codePage), "") << c.name;
}

}  // namespace
