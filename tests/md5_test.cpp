/*
 * Checks the MD5 code at three levels: digests of strings in memory, the hex form of a digest, and
 * digests of files read through mapped views. The in-memory tests carry their expected values or
 * compare two ways of hashing the same bytes. The file tests take theirs from a reference list in
 * the folder that GLINTPOST_MD5_FIXTURES names, so they need that folder to be set up.
 */
#include "engine/md5.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/file_mapping.h"
#include "tests/TestFiles.h"

namespace {

const char kEmptyDigest[] = "d41d8cd98f00b204e9800998ecf8427e";

TEST(Md5, RfcTestSuite) {
  const struct {
    std::string message, digest;
  } suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The 62-byte message leaves no room in its 64-byte block for the padding byte and 8-byte
  // length, so padding must run into a second block.
  for (const auto& c : suite) EXPECT_EQ(Md5Hex(c.message), c.digest) << c.message;
}

TEST(Md5, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  const std::string bytes = PseudoRandomBytes(300, 1);
  const std::string whole = Md5Hex(bytes);
  for (size_t first = 0; first <= bytes.size(); ++first) {
    for (size_t second : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{65}}) {
      // Keeps the second piece within the data: with first at 290, 64 becomes 10 and the third
      // piece is empty.
      second = std::min(second, bytes.size() - first);
      TMD5Context context;
      context.Update(bytes.data(), first);
      context.Update(bytes.data() + first, second);
      context.Update(bytes.data() + first + second, bytes.size() - first - second);
      ASSERT_EQ(DigestToHex(context.Final()), whole) << first << "+" << second;
    }
  }
}

TEST(Md5, DigestToHexWritesLowercaseHighHalfFirst) {
  TMD5Digest digest;
  // Byte 1 is 17 + 10 = 27, or 1b; the last byte leaves out the 10, since 265 would not fit and
  // 255 gives ff.
  for (size_t i = 0; i < 16; ++i) digest[i] = static_cast<uint8_t>(i * 17 + (i == 15 ? 0 : 10));
  EXPECT_EQ(DigestToHex(digest), "0a1b2c3d4e5f708192a3b4c5d6e7f8ff");
}

// Reference digests that md5sum wrote for files of many sizes.
std::vector<std::pair<std::string, std::string>> Md5sumReference() {
  const std::string dir = FolderFromEnvironment("GLINTPOST_MD5_FIXTURES");
  std::ifstream in(dir + "/reference.md5");
  EXPECT_TRUE(in) << "no reference.md5 in " << dir;
  std::vector<std::pair<std::string, std::string>> files;
  // Extraction splits at whitespace, so a file name with a space in it would put the pairs out of
  // step.
  for (std::string digest, name; in >> digest >> name;)
    files.emplace_back(dir + "/" + name, digest);
  // Without a minimum, an empty list would let the loops over it pass without checking anything.
  EXPECT_GE(files.size(), 20u);
  return files;
}

TEST(FileDigest, AgreesWithMd5sum) {
  for (const auto& [path, digest] : Md5sumReference())
    EXPECT_EQ(DigestToHex(FileDigest(path)), digest) << path;
}

TEST(FileDigest, SuccessiveViewsGiveTheDigestOfTheWholeFile) {
  for (const auto& [path, digest] : Md5sumReference()) {
    TMD5Context context;
    uint64_t seen = 0;
    const bool mapped =
        platform::VisitMappedFile(path, 65536, [&](const uint8_t* data, size_t size) {
          EXPECT_LE(size, 65536u);
          context.Update(data, size);
          seen += size;
        });
    if (digest == kEmptyDigest) {
      EXPECT_FALSE(mapped) << path;  // an empty file cannot be mapped
    } else {
      EXPECT_TRUE(mapped) << path;
    }
    EXPECT_EQ(DigestToHex(context.Final()), digest) << path << " in " << seen << " bytes";
  }
}

TEST(FileDigest, WhatCannotBeMappedCountsAsEmpty) {
  ScratchDir dir;
  WriteFileBytes(dir / "empty", "");
  EXPECT_EQ(DigestToHex(FileDigest(dir / "missing")), kEmptyDigest);
  EXPECT_EQ(DigestToHex(FileDigest(dir / "empty")), kEmptyDigest);
  EXPECT_EQ(DigestToHex(FileDigest(dir / "")), kEmptyDigest);  // a folder
}

}  // namespace
