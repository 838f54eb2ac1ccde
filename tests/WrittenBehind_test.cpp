#include "engine/WrittenBehind.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TestFiles.h"
#include "util/Exceptions.h"
#ifndef _WIN32
#include "FileSizeLimit.h"
#endif

namespace {

// Pieces of every size the extraction writes, more of them than may wait: the caller waits for the
// helper, and the file and its digest come out whole and in order.
TEST(WrittenBehind, WritesEveryPieceInOrderAndDigestsWhatItWrote) {
  ScratchDir dir;
  const std::string path = dir / "out";
  const std::string content = PseudoRandomBytes(3 * kWrittenBehindBytes + 12345, 3);
  TWrittenBehind file(path);
  for (size_t at = 0, piece = 1; at < content.size(); at += piece, piece = piece * 7 % 65536 + 1)
    file.WriteBuffer(content.data() + at,
                     static_cast<int32_t>(std::min(piece, content.size() - at)));
  const TMD5Digest digest = file.Finish();
  EXPECT_TRUE(ReadFileBytes(path) == content);
  EXPECT_EQ(DigestToHex(digest), DigestToHex(FileDigest(path)));
}

TEST(WrittenBehind, AFileThatCannotBeCreatedRaisesAtOnce) {
  ScratchDir dir;
  EXPECT_THROW(TWrittenBehind((dir / "no folder") + "/out"), EFCreateError);
}

// Dropped part-way, as when the decoding fails: the file is closed and free to be removed (under
// Windows an open file could not be).
TEST(WrittenBehind, ADroppedFileIsLeftWithoutWaitingForTheRest) {
  ScratchDir dir;
  const std::string path = dir / "out";
  {
    TWrittenBehind file(path);
    const std::string piece = PseudoRandomBytes(65536, 4);
    for (int i = 0; i < 100; ++i) file.WriteBuffer(piece.data(), 65536);
  }
  EXPECT_TRUE(std::filesystem::remove(path));
}

#ifndef _WIN32
// A disk that fills up: the failure on the helper's side reaches the caller with the file's name.
TEST(WrittenBehind, AWriteTheSystemRefusesRaisesAtTheNextWriteOrAtFinish) {
  ScratchDir dir;
  const std::string path = dir / "out";
  const FileSizeLimit limit(100000);
  TWrittenBehind file(path);
  const std::string piece = PseudoRandomBytes(65536, 5);
  try {
    for (int i = 0; i < 1000; ++i) file.WriteBuffer(piece.data(), 65536);
    file.Finish();
    ADD_FAILURE() << "no failure raised";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot write \"" + path + "\""), std::string::npos)
        << e.what();
  }
}
#endif

}  // namespace
