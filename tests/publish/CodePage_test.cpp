/*
 * Checks the conversion of text between UTF-8 and Windows code pages in both directions, and which
 * code page numbers count as known. A conversion returns whether it worked and puts its result in
 * an out parameter, so the tests compare the text only after a true result.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, NamesAreWrittenInTheCodePageAndReadBack) {
  const struct {
    const char* name;
    unsigned codePage;
    const char* encoded;
  } cases[] = {
      {"plain.dat", 1252, "plain.dat"},
      {"caf\xc3\xa9.dat", 1252, "caf\xe9.dat"},
      {"\xe2\x82\xac", 1252, "\x80"},  // the euro sign, where Latin-1 has a control character
      {"\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf", 932, "\x83\x66\x81\x5b\x83\x5e"},  // "data"
      {"\xd0\x94", 1251, "\xc4"},
  };
  for (const auto& c : cases) {
    std::string encoded, decoded;
    ASSERT_TRUE(platform::ToCodePage(c.name, c.codePage, encoded)) << c.name;
    EXPECT_EQ(encoded, c.encoded) << c.name;
    // Decodes the bytes made just above: the two bytes \xc3\xa9 became the single byte \xe9 in
    // 1252 and have to come back as two.
    ASSERT_TRUE(platform::FromCodePage(encoded, c.codePage, decoded)) << c.name;
    EXPECT_EQ(decoded, c.name);
  }
}

TEST(CodePage, WhatTheCodePageCannotHoldIsRefused) {
  const struct {
    const char* text;
    unsigned codePage;
  } cases[] = {
      {"\xe6\x97\xa5\xe6\x9c\xac.dat", 1252},  // Japanese in Western European
      {"caf\xc3\xa9", 932},                    // an accented letter in Japanese
      {"\xc5\x81\xc3\xb3"
       "d\xc5\xba",
       1252},             // Polish letters without a best-fit stand-in
      {"bad\xff", 1252},  // no UTF-8
  };
  for (const auto& c : cases) {
    std::string encoded;
    EXPECT_FALSE(platform::ToCodePage(c.text, c.codePage, encoded)) << c.text;
  }
  std::string decoded;
  // In 932 the byte \x83 opens a two-byte character, such as \x83\x66 above, so text that ends
  // after it is incomplete.
  EXPECT_FALSE(platform::FromCodePage("\x83", 932, decoded)) << "a lead byte alone";
  EXPECT_FALSE(platform::FromCodePage("\x81", 1252, decoded)) << "a byte the code page leaves out";
}

TEST(CodePage, OnlyCodePagesThatExistAreKnown) {
  for (unsigned known : {874u, 932u, 936u, 949u, 950u, 1250u, 1251u, 1252u, 1258u})
    EXPECT_TRUE(platform::IsKnownCodePage(known)) << known;
  // 1249 lies just below the known 1250.
  for (unsigned unknown : {0u, 1u, 1249u, 9999u, 65535u})
    EXPECT_FALSE(platform::IsKnownCodePage(unknown)) << unknown;
}

}  // namespace
