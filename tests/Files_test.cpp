/*
 * Checks the platform's file functions against the real file system: existence, folders, copying,
 * moving and deleting, then the helpers that write and read whole contents and raise errors. Tests
 * that need files make them in a ScratchDir of their own, so they depend neither on each other nor
 * on their order. Results are checked through what is on disk afterwards as well as through the
 * return values.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/file.h"
#include "platform/file_io.h"
#include "tests/TestFiles.h"

namespace {

TEST(Files, ExistenceTellsFilesFromFolders) {
  ScratchDir dir;
  WriteFileBytes(dir / "f", "x");
  EXPECT_TRUE(platform::FileExists(dir / "f"));
  EXPECT_FALSE(platform::FolderExists(dir / "f"));
  EXPECT_TRUE(platform::FolderExists(dir / ""));
  EXPECT_FALSE(platform::FileExists(dir / ""));
  EXPECT_FALSE(platform::FileExists(dir / "missing"));
  EXPECT_FALSE(platform::FolderExists(dir / "missing"));
}

TEST(Files, CreatesFoldersWithTheirParentsFromWindowsPaths) {
  ScratchDir dir;
  // The separator at the end must not make the call fail, and one call has to make all three
  // levels.
  EXPECT_TRUE(platform::CreateFolders(dir / "a\\b\\c\\"));
  EXPECT_TRUE(platform::FolderExists(dir / "a\\b\\c"));
  EXPECT_TRUE(platform::CreateFolders(dir / "a\\b"));  // already there
  WriteFileBytes(dir / "file", "x");
  // A file stands where the parent folder should be, so this must report failure.
  EXPECT_FALSE(platform::CreateFolders(dir / "file\\sub"));
}

TEST(Files, CopyReplaceAndDelete) {
  ScratchDir dir;
  WriteFileBytes(dir / "a", "new");
  // Longer than the "new" that replaces it: a copy that did not cut the old file would leave "new
  // content".
  WriteFileBytes(dir / "b", "old content");
  EXPECT_TRUE(platform::CopyFileOver(dir / "a", dir / "b"));
  EXPECT_EQ(ReadFileBytes(dir / "b"), "new");
  EXPECT_FALSE(platform::CopyFileOver(dir / "missing", dir / "c"));
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(platform::FileExists(dir / "c"));

  WriteFileBytes(dir / "t", "replacement");
  EXPECT_TRUE(platform::MoveFileOver(dir / "t", dir / "b"));
  EXPECT_EQ(ReadFileBytes(dir / "b"), "replacement");
  EXPECT_FALSE(platform::FileExists(dir / "t"));
  // The first move took the source away, so the second has nothing to move.
  EXPECT_FALSE(platform::MoveFileOver(dir / "t", dir / "b"));

  EXPECT_TRUE(platform::RemoveFile(dir / "b"));
  EXPECT_FALSE(platform::RemoveFile(dir / "b"));
}

TEST(Files, DeletesAWholeTreeWithoutAsking) {
  ScratchDir dir;
  ASSERT_TRUE(platform::CreateFolders(dir / "backup\\sub"));
  WriteFileBytes(dir / "backup/sub/f", "x");
  WriteFileBytes(dir / "backup/ro", "x");
  // On Windows this sets the read-only attribute, which stops a plain delete; the tree must go all
  // the same.
  std::filesystem::permissions(dir / "backup/ro", std::filesystem::perms::owner_read);
  platform::DeleteFolderTree(dir / "backup");
  EXPECT_FALSE(platform::FolderExists(dir / "backup"));
  platform::DeleteFolderTree(dir / "backup");  // nothing there: nothing happens
}

TEST(Files, CurrentFolder) {
  // Compared as paths, so that on Windows the kind of separator makes no difference.
  EXPECT_EQ(std::filesystem::path(platform::CurrentFolder()), std::filesystem::current_path());
}

TEST(FileIo, WritesAllInPiecesAndReadsBackUpToALimit) {
  ScratchDir dir;
  // 3145745 bytes, an odd number: written in pieces of any even size, the last piece is a short
  // one.
  const std::string bytes = PseudoRandomBytes(3 * 1024 * 1024 + 17, 4);
  {
    platform::File out(dir / "f", platform::FileMode::CreateExclusive);
    ASSERT_TRUE(out.IsOpen());
    platform::WriteAll(out, dir / "f", bytes.data(), bytes.size());
    // Writing nothing must neither raise an error nor change the file.
    platform::WriteAll(out, dir / "f", "", 0);
  }
  EXPECT_EQ(ReadFileBytes(dir / "f"), bytes);
  // Up to limit + 1 bytes: one more than the limit tells a file that is too large.
  const size_t size = bytes.size();
  // With size - 1 the whole file still comes back, one byte over the limit; with 0 a single byte
  // does. 65535 and 65536 end the read exactly at 64 KiB and one byte after it.
  for (const size_t limit : {size + 1, size, size - 1, size_t{65535}, size_t{65536}, size_t{0}}) {
    platform::File in(dir / "f", platform::FileMode::OpenReadDenyWrite);
    EXPECT_EQ(platform::ReadUpTo(in, dir / "f", limit), bytes.substr(0, limit + 1)) << limit;
  }
  platform::File in(dir / "f", platform::FileMode::OpenReadDenyWrite);
  // Reading starts at the current position, not at the beginning. The limit npos means no limit,
  // although npos + 1 would wrap to 0.
  ASSERT_EQ(in.Seek(100, platform::SeekOrigin::Begin), 100);
  EXPECT_EQ(platform::ReadUpTo(in, dir / "f", std::string::npos), bytes.substr(100));
}

TEST(FileIo, ReadsUpToALimitFromAnySource) {
  const std::string source = PseudoRandomBytes(200000, 5);
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{65536}}) {
    size_t at = 0;
    const auto read = [&](char* into, size_t count) {
      // A source may give less than asked for, here at most piece bytes, and that must not be
      // taken for its end. Only 0, once nothing is left, ends it.
      const size_t got = std::min({count, piece, source.size() - at});
      source.copy(into, got, at);
      at += got;
      return got;
    };
    EXPECT_EQ(platform::ReadUpTo(std::string::npos, read), source) << piece;
    // The lambda shares this position, so it goes back to the start for the second read.
    at = 0;
    EXPECT_EQ(platform::ReadUpTo(1000, read), source.substr(0, 1001)) << piece;
  }
}

TEST(FileIo, FailuresRaiseTheSystemsReasonWithThePath) {
  ScratchDir dir;
  WriteFileBytes(dir / "f", "x");
  platform::File readOnly(dir / "f", platform::FileMode::OpenReadDenyWrite);
  try {
    // The path given here is only text for the message; the write goes to the open file.
    platform::WriteAll(readOnly, "the path", "x", 1);
    ADD_FAILURE() << "a read-only file took a write";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message.rfind("Cannot write \"the path\": ", 0), 0u) << e.Message;
    // The system's reason must follow the prefix. Its wording differs between systems, so only its
    // presence is checked.
    EXPECT_GT(e.Message.size(), std::string("Cannot write \"the path\": ").size()) << e.Message;
  }
  platform::File missing(dir / "missing", platform::FileMode::OpenReadDenyWrite);
  ASSERT_FALSE(missing.IsOpen());
  // The true asks for EAccessDenied whatever the last error was, here that of a missing file.
  EXPECT_THROW(platform::RaiseLastError("Cannot open", dir / "missing", true), EAccessDenied);
  try {
    // Fails once more right before RaiseLastError, so that the last error is the one of this open.
    platform::File again(dir / "missing", platform::FileMode::OpenReadDenyWrite);
    platform::RaiseLastError("Cannot open", "m");
  } catch (const EAccessDenied&) {
    ADD_FAILURE() << "a missing file is no refusal";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message.rfind("Cannot open \"m\": ", 0), 0u) << e.Message;
  }
}

}  // namespace
