// The list's signature: minisign's formats, and what a launcher with a key accepts.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine/ListSignature.h"
#include "engine/Minisign.h"
#include "engine/MinisignSecret.h"
#include "tests/TestFiles.h"
#include "tests/TestKeys.h"

namespace {

// What gets signed is the compressed package, not the list inside it, so the checks below need no
// unpacking.
const std::string kPackage = Compress("[settings]\r\nRev|7\r\n[/settings]\r\n");

// The signature's lines, so that a case can change one.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Puts back the line ends that LinesOf drops: a signature that ends in a newline comes out of both
// unchanged.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The line with one base64 character changed at its middle.
std::string Flipped(std::string line) {
  // The new character is still base64 and the length stays, so the line decodes and the refusal
  // has to come from the signature check. In the 100 characters of a 74-byte signature the middle
  // lies past the key number, which would otherwise give the error for another key.
  char& c = line[line.size() / 2];
  c = c == 'A' ? 'B' : 'A';
  return line;
}

// Checks against the "list" key and gives the signed revision. The default for known lies below
// the revisions signed here, so it stands for no installed list to compare with.
int32_t Check(const std::string& signature, const std::string& package = kPackage,
              int32_t known = -1) {
  return CheckListSignature(TestPublicKey("list"), signature, package.data(), package.size(),
                            known);
}

TEST(ListSignature, AcceptsItsKeysSignatureForARevisionNotBelowTheInstalledOne) {
  const std::string signature = TestSignature("list", kPackage, ListTrustedComment(7, 1800000000));
  EXPECT_EQ(LinesOf(signature)[2],
            "trusted comment: timestamp:1800000000\tfile:files.lst.bz2\trev:7");
  EXPECT_EQ(Check(signature), 7);
  // The installed revision itself is still accepted; a refusal needs a lower one, as 7 against 8
  // in the next test.
  EXPECT_EQ(Check(signature, kPackage, 7), 7);
  // Blank lines after the signature are let through, while a line with text there is refused
  // below.
  EXPECT_EQ(Check(TestSignature("list", kPackage, "rev:7") + "\n\n"), 7);
  // Windows line ends, as a signature file copied through a Windows editor has.
  std::string crlf;
  for (const std::string& line : LinesOf(signature)) crlf += line + "\r\n";
  EXPECT_EQ(Check(crlf), 7);
}

TEST(ListSignature, RefusesWhatItsKeyDidNotSignForThisRevision) {
  // By index: 0 is the untrusted comment, 1 the signature of the package, 2 the trusted comment, 3
  // the signature that covers the trusted comment. A case changes one of them and keeps the rest
  // valid.
  const std::vector<std::string> good = LinesOf(TestSignature("list", kPackage, "rev:7"));
  std::string damaged = kPackage;
  damaged[damaged.size() / 2] ^= 1;
  std::vector<std::string> otherComment = good;
  otherComment[2] = "trusted comment: rev:8";
  const struct {
    const char* what;
    std::string signature;
    std::string package;
    int32_t known;
    // Part of the expected message, so that a case passes only when it is refused for its own
    // reason. The cut signature, for one, has 40 characters, which hold 30 bytes and not 74.
    const char* error;
  } cases[] = {
      {"no signature", "", kPackage, -1, "not a minisign signature"},
      {"an error page", "<html><body>404 Not Found</body></html>\n", kPackage, -1,
       "not a minisign signature"},
      {"another key", TestSignature("other", kPackage, "rev:7"), kPackage, -1,
       "signed by another key"},
      {"a flipped byte in the package", Joined(good), damaged, -1, "does not match the file"},
      {"a flipped byte in the signature", Joined({good[0], Flipped(good[1]), good[2], good[3]}),
       kPackage, -1, "does not match the file"},
      {"a changed trusted comment", Joined(otherComment), kPackage, -1,
       "trusted comment's signature does not match"},
      {"a flipped byte in the comment's signature",
       Joined({good[0], good[1], good[2], Flipped(good[3])}), kPackage, -1,
       "trusted comment's signature does not match"},
      {"a cut signature", Joined({good[0], good[1].substr(0, 40), good[2], good[3]}), kPackage, -1,
       "the signature is not 74 bytes of base64"},
      {"lines after the signature", Joined(good) + "more\n", kPackage, -1,
       "not a minisign signature"},
      {"minisign's own trusted comment",
       TestSignature("list", kPackage, "timestamp:1800000000\tfile:files.lst.bz2\thashed"),
       kPackage, -1, "names no revision"},
      {"two revisions", TestSignature("list", kPackage, "rev:7\trev:8"), kPackage, -1,
       "more than one revision"},
      {"an older revision than installed", Joined(good), kPackage, 8,
       "revision 7 is older than the installed revision 8"},
  };
  for (const auto& c : cases) {
    try {
      Check(c.signature, c.package, c.known);
      // Notes the failure and lets the loop go on, so one accepted case does not hide the others.
      ADD_FAILURE() << c.what << " is accepted";
    } catch (const ESignatureError& e) {
      EXPECT_NE(e.Message.find(c.error), std::string::npos) << c.what << ": " << e.Message;
    }
  }
}

TEST(ListSignature, TheRevisionIsTheCommentsOneRevField) {
  // The comment is split into fields at tabs, and the field that starts with rev: may stand
  // anywhere among them. The number has to fit int32_t, up to 2147483647.
  const struct {
    const char* comment;
    int32_t revision;
  } good[] = {{"rev:0", 0},
              {"rev:42", 42},
              {"timestamp:1\tfile:files.lst.bz2\trev:42", 42},
              {"rev:2147483647\thashed", 2147483647},
              {"rev:-1", -1}};
  for (const auto& c : good) EXPECT_EQ(RevisionInComment(c.comment), c.revision) << c.comment;
  // 2147483648 is one too many for int32_t. Blanks are not trimmed from the field or its number,
  // and a second rev field is refused even when it repeats the same number.
  for (const char* bad : {"", "rev:", "rev:x", "rev:2147483648", "rev:12345678901", "rev: 4",
                          "revision:4", " rev:4", "rev:4 ", "rev:-", "rev:4\trev:4"})
    EXPECT_THROW(RevisionInComment(bad), ESignatureError) << bad;
}

TEST(ListSignature, KeysInMinisignsFormat) {
  const TPublicKey key = ParsePublicKey(TestPublicKey("list"));
  EXPECT_EQ(ParsePublicKeyFile(ReadFileBytes(TestKeyFile("list.pub"))).Key, key.Key);
  EXPECT_NE(ParsePublicKey(TestPublicKey("other")).KeyNumber, key.KeyNumber);
  // 55 characters are the 39 of the fixed text and the 16 of the key number, so the rest of the
  // file stays out of the comparison.
  const std::string comment = ReadFileBytes(TestKeyFile("list.pub")).substr(0, 55);
  EXPECT_EQ(comment, "untrusted comment: minisign public key " + KeyNumberText(key.KeyNumber));

  std::string secret = ReadFileBytes(TestKeyFile("list.key"));
  EXPECT_FALSE(SecretKeyIsEncrypted(secret));
  TSecretKey pair;
  ParseSecretKeyFile(secret, "", pair);
  EXPECT_EQ(pair.KeyNumber, key.KeyNumber);
  // The last base64 characters hold the checksum of the key.
  const size_t end = secret.find('\n', secret.find('\n') + 1);
  // end is the newline after the second line, the one with the key. Swapping one letter for
  // another keeps the base64 readable, which leaves the checksum to find the damage.
  secret[end - 3] = secret[end - 3] == 'A' ? 'B' : 'A';
  EXPECT_THROW(ParseSecretKeyFile(secret, "", pair), ESignatureError);

  // Nothing at all, a key two characters short, one with its first letter changed, and one with
  // padding that its 56 characters do not need.
  for (const char* bad : {"", "RWTeL4+bJPz+uX+2s4WLeIRJmcTq4jOiWvXwMK9DrRmYD4S+nQr+OF",
                          "QWTeL4+bJPz+uX+2s4WLeIRJmcTq4jOiWvXwMK9DrRmYD4S+nQr+OFcR",
                          "RWTeL4+bJPz+uX+2s4WLeIRJmcTq4jOiWvXwMK9DrRmYD4S+nQr+OFcR=="})
    EXPECT_THROW(ParsePublicKey(bad), ESignatureError) << bad;
  // A key file needs its comment line before the key; the bare key is for ParsePublicKey.
  EXPECT_THROW(ParsePublicKeyFile(TestPublicKey("list")), ESignatureError);
}

TEST(ListSignature, EncryptedKeysAndTheirPublicKey) {
  const TPublicKey expected = ParsePublicKey(TestPublicKey("list"));
  // 32768 operations and 16777216 bytes of memory lie well within the limits that the cases below
  // step over.
  const std::string encrypted = EncryptedTestKey("list", "pass word", 32768, 1 << 24);
  EXPECT_TRUE(SecretKeyIsEncrypted(encrypted));
  TSecretKey key;
  ParseSecretKeyFile(encrypted, "pass word", key);
  EXPECT_EQ(PublicKeyOf(key).KeyNumber, expected.KeyNumber);
  EXPECT_EQ(PublicKeyOf(key).Key, expected.Key);
  // The public key made of the secret key checks what the key signs, as its file's key does.
  const std::string signature = SignPrehashed(key, kPackage.data(), kPackage.size(), "c", "rev:7");
  EXPECT_EQ(CheckListSignature(PublicKeyOf(key), signature, kPackage.data(), kPackage.size(), 7),
            7);
  EXPECT_EQ(Check(signature), 7);

  // The password is taken as it stands, so a blank at its end makes it wrong. Either limit is
  // enough to refuse the key: one case has 33554433 operations with memory in range, the next has
  // one byte over 1073741824 with few operations.
  const struct {
    const char* what;
    std::string text;
    const char* password;
    const char* error;
  } cases[] = {
      {"a wrong password", encrypted, "pass word ", "wrong password for the secret key"},
      {"one operation more than minisign's",
       WithDerivationLimits(encrypted, (uint64_t{1} << 25) + 1, 1 << 24), "pass word",
       "would take 33554433 operations and 16777216 bytes of memory to apply, more than "
       "minisign's keys ever take (33554432 and 1073741824)"},
      {"a byte more than minisign's",
       WithDerivationLimits(encrypted, 32768, (uint64_t{1} << 30) + 1), "pass word",
       "more than minisign's keys ever take"},
      {"the most there is",
       WithDerivationLimits(encrypted, std::numeric_limits<uint64_t>::max(),
                            std::numeric_limits<uint64_t>::max()),
       "pass word", "more than minisign's keys ever take"},
  };
  for (const auto& c : cases) {
    TSecretKey refused;
    try {
      ParseSecretKeyFile(c.text, c.password, refused);
      ADD_FAILURE() << c.what << " is accepted";
    } catch (const ESignatureError& e) {
      EXPECT_NE(e.Message.find(c.error), std::string::npos) << c.what << ": " << e.Message;
    }
    // After a refusal the caller's key holds zeros, even when the wrong password was found out
    // only after decrypting.
    EXPECT_EQ(refused.Key, (std::array<uint8_t, 64>{})) << c.what;
  }
}

TEST(SecretBytes, HoldNoMoreThanTheirRoomAndWipeWhatTheyDrop) {
  TSecretBytes secret(8);
  // Kept to show that the buffer stays where it is: moving it would leave a copy of the secret
  // behind to be wiped.
  char* const data = secret.Data();
  EXPECT_TRUE(secret.Append("pass", 4));
  EXPECT_TRUE(secret.Append("word", 4));
  // The room of 8 is full, so the append is refused whole and the content stays as it was.
  EXPECT_FALSE(secret.Append("!", 1));
  EXPECT_EQ(secret.View(), "password");
  EXPECT_EQ(secret.Data(), data);  // never moved
  secret.Resize(4);
  EXPECT_EQ(secret.View(), "pass");
  // Looks past the new size but within the room of 8, where "word" stood before the Resize.
  EXPECT_EQ(std::memcmp(data + 4, "\0\0\0\0", 4), 0);
  EXPECT_THROW(secret.Resize(9), ESignatureError);
  // A caller may fill the room through Data() first and set the size afterwards: growing from 4 to
  // 8 must keep the bytes already written there.
  std::memcpy(secret.Data(), "12345678", 8);
  secret.Resize(8);
  EXPECT_EQ(secret.View(), "12345678");
}

}  // namespace
