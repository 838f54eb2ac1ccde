#include "util/Misc.h"

#include <gtest/gtest.h>

#include <random>

#include "util/Ascii.h"
#include "util/Exceptions.h"
#include "util/Hex.h"
#include "util/Numbers.h"

namespace {

std::vector<std::string> Split(const std::string& line, const std::string& delimiters = "|") {
  return SplitFields(line, delimiters).Lines;
}

TEST(SplitFields, TakesFieldsFromTheRightAndDropsEmptyOnes) {
  const struct {
    std::string line;
    std::vector<std::string> fields;
  } cases[] = {
      {"path|md5|size", {"size", "md5", "path"}},
      {"abc", {"abc"}},
      {"|a||b|", {"b", "a"}},
      {"", {}},
      {"|", {}},
      {"||", {}},
      {"a | b", {" b", "a "}},
      {"Rev|41|42", {"42", "41", "Rev"}},
      {"sys\\dm.exe|0cc1|7", {"7", "0cc1", "sys\\dm.exe"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Split(c.line), c.fields) << c.line;
}

TEST(SplitFields, EveryDelimiterCharacterCuts) {
  EXPECT_EQ(Split("a;b|c", ";|"), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(Split("a;b", "|"), (std::vector<std::string>{"a;b"}));
}

TEST(SplitFields, IndexOutsideTheFieldsRaisesTheListIndexError) {
  const TStringList fields = SplitFields("md5|size", "|");
  EXPECT_EQ(fields[1], "md5");
  try {
    (void)fields[2];
    FAIL() << "no error";
  } catch (const EStringListError& e) {
    EXPECT_EQ(e.Message, "List index out of bounds (2)");
  }
  EXPECT_THROW((void)SplitFields("|", "|")[-1], EStringListError);
}

TEST(FindText, FindsTheLeftmostOccurrenceFromStart) {
  const struct {
    int start;
    std::string text, pattern;
    int position;
  } cases[] = {
      {1, "abcabc", "abc", 1},
      {2, "abcabc", "abc", 4},
      {5, "abcabc", "abc", 0},
      {1, "aaab", "ab", 3},
      {1, "abc", "ABC", 0},
      {1, "ab", "abc", 0},
      {4, "abc", "c", 0},
      {1, "xyzzy", "z", 3},
      {4, "xyzzy", "z", 4},
      {1, "abc", "", 0},
      {0, "abc", "a", 0},
      {-3, "abc", "a", 0},
      {1, "", "a", 0},
      {1, "a\xff\x80z", "\xff\x80", 2},
      {2147483647, "abc", "abc", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindText(c.start, c.text, c.pattern), c.position)
        << c.pattern << " in " << c.text << " from " << c.start;
}

TEST(FindText, AgreesWithAPlainScanOnRandomTexts) {
  std::mt19937 generator(7);
  auto randomText = [&](size_t length) {
    std::string s(length, 'a');
    for (char& c : s) c = static_cast<char>('a' + generator() % 3);
    return s;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = randomText(generator() % 40);
    const std::string pattern = randomText(1 + generator() % 5);
    const int start = 1 + static_cast<int>(generator() % 42);
    const size_t found = text.find(pattern, static_cast<size_t>(start - 1));
    const int expected = found == std::string::npos ? 0 : static_cast<int>(found) + 1;
    ASSERT_EQ(FindText(start, text, pattern), expected)
        << pattern << " in " << text << " from " << start;
  }
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutRescanning) {
  const struct {
    std::string source, oldText, newText, result;
  } cases[] = {
      {"a\\b\\c", "\\", "/", "a/b/c"}, {"aaa", "aa", "b", "ba"},    {"ab", "a", "aa", "aab"},
      {"abc", "", "x", "abc"},         {"abc", "z", "x", "abc"},    {"", "a", "b", ""},
      {"abab", "ab", "", ""},          {"\\x\\", "\\", "/", "/x/"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReplaceAll(c.source, c.oldText, c.newText), c.result) << c.source;
}

TEST(Trim, RemovesBytesUpToSpaceFromBothEnds) {
  EXPECT_EQ(Trim(" \t\r\n\x01 a b \x1f\x20"), "a b");
  EXPECT_EQ(Trim("\xa0x\xa0"), "\xa0x\xa0");  // bytes above 7Fh are text, not blanks
  EXPECT_EQ(Trim(" \t "), "");
  EXPECT_EQ(Trim(""), "");
}

}  // namespace

namespace {

TEST(StrToInt, ReadsSignedDecimal32BitIntegers) {
  const struct {
    std::string text;
    int32_t value;
  } good[] = {{"0", 0},
              {"42", 42},
              {"-1", -1},
              {"+7", 7},
              {"007", 7},
              {"2147483647", 2147483647},
              {"-2147483648", -2147483647 - 1}};
  for (const auto& c : good) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  for (const char* bad : {"", "-", "+", "4 2", " 42", "42 ", "0x10", "1e3", "2147483648",
                          "-2147483649", "99999999999999999999", "abc"})
    EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
}

TEST(TryStrToInt, ReadsDecimalAndPrefixedHexadecimal) {
  const struct {
    std::string text;
    int32_t value;
  } good[] = {{"12", 12},
              {"-12", -12},
              {"0x3C", 60},
              {"0X3c", 60},
              {"$3C", 60},
              {"-$10", -16},
              {"0", 0},
              {"0xFFFFFFFF", -1},
              {"2147483647", INT32_MAX},
              {"-2147483648", INT32_MIN},
              {"0x7fffffff", INT32_MAX}};
  for (const auto& c : good) {
    int32_t value = 99;
    EXPECT_TRUE(TryStrToInt(c.text, value)) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  for (const char* bad :
       {"", "-", "0x", "$", "0x1G", "12a", " 1", "1 ", "2147483648", "0x100000000", "1.5", "true",
        "+-1", "-+1", "--1", "$-1", "0x+1", "$$1", "-0x-1"}) {
    int32_t value = 99;
    EXPECT_FALSE(TryStrToInt(bad, value)) << bad;
    EXPECT_EQ(value, 99) << bad;
  }
}

TEST(StrToBool, NumbersAndTheTwoWordsInAnyCase) {
  for (const char* yes : {"true", "TRUE", "tRuE", "1", "-1", "0x10", "7"})
    EXPECT_TRUE(StrToBool(yes)) << yes;
  for (const char* no : {"false", "False", "0", "0x0", "$0"}) EXPECT_FALSE(StrToBool(no)) << no;
  for (const char* bad : {"", "yes", "t", "truee", " true"}) {
    try {
      StrToBool(bad);
      ADD_FAILURE() << bad;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid boolean value");
    }
  }
}

}  // namespace

namespace {

TEST(ParseInteger, TakesTheWholeTextAsDigitsOfItsBase) {
  EXPECT_EQ(ParseInteger<int32_t>("0"), 0);
  EXPECT_EQ(ParseInteger<int32_t>("-2147483648"), INT32_MIN);
  EXPECT_EQ(ParseInteger<int32_t>("007"), 7);
  EXPECT_EQ(ParseInteger<uint64_t>("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(ParseInteger<uint16_t>("65535"), 65535);
  EXPECT_EQ(ParseInteger<uint16_t>("fFfF", 16), 0xffff);
  EXPECT_EQ(ParseInteger<uint8_t>("255"), 255);
  const struct {
    std::string text;
    int base;
  } unsignedBad[] = {{"", 10},   {"-1", 10},  {"+1", 10},    {" 1", 10}, {"1 ", 10},
                     {"1a", 10}, {"0x1", 16}, {"65536", 10}, {"1g", 16}, {"1.0", 10}};
  for (const auto& c : unsignedBad)
    EXPECT_FALSE(ParseInteger<uint16_t>(c.text, c.base)) << c.text << " base " << c.base;
  for (const char* bad : {"-", "--1", "+1", "2147483648", "-2147483649", "1-"})
    EXPECT_FALSE(ParseInteger<int32_t>(bad)) << bad;
  EXPECT_FALSE(ParseInteger<uint8_t>("256"));
}

TEST(Hex, WritesLowercaseHighHalfFirstAndReadsEitherCaseBack) {
  const std::string bytes("\x00\x01\x7f\x80\xab\xff", 6);
  EXPECT_EQ(ToHex(bytes.data(), bytes.size()), "00017f80abff");
  EXPECT_EQ(ToHex("", 0), "");
  EXPECT_EQ(FromHex("00017f80abff"), bytes);
  EXPECT_EQ(FromHex("00017F80ABFF"), bytes);
  EXPECT_EQ(FromHex(""), "");
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(FromHex(ToHex(all.data(), all.size())), all);
  for (const char* bad : {"0", "abc", "zz", "0g", "0 1", " 01", "01 ", "0x01", "-1"})
    EXPECT_FALSE(FromHex(bad)) << bad;
}

TEST(Ascii, ChangesTheCaseOfAsciiLettersAlone) {
  const std::string mixed = "AbZz@[`{09\xc4\xe4\xff-";
  EXPECT_EQ(AsciiLower(mixed), "abzz@[`{09\xc4\xe4\xff-");
  EXPECT_EQ(AsciiUpper(mixed), "ABZZ@[`{09\xc4\xe4\xff-");
  EXPECT_TRUE(EqualIgnoringAsciiCase("Files.LST", "files.lst"));
  EXPECT_TRUE(EqualIgnoringAsciiCase("", ""));
  EXPECT_FALSE(EqualIgnoringAsciiCase("\xc4", "\xe4"));  // no letter outside ASCII
  EXPECT_FALSE(EqualIgnoringAsciiCase("@", "`"));
  EXPECT_FALSE(EqualIgnoringAsciiCase("abc", "abcd"));
}

TEST(FolderOf, TheTextBeforeTheLastSeparator) {
  const struct {
    std::string path;
    std::string folder;
  } cases[] = {{"a/b/c.txt", "a/b"}, {"a\\b\\c.txt", "a\\b"}, {"a\\b/c", "a\\b"}, {"a/b\\c", "a/b"},
               {"/c", ""},           {"c.txt", "."},          {"", "."},          {"a/", "a"}};
  for (const auto& c : cases) EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
}

}  // namespace
