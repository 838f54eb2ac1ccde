#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>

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
  EXPECT_TRUE(platform::CreateFolders(dir / "a\\b\\c\\"));
  EXPECT_TRUE(platform::FolderExists(dir / "a\\b\\c"));
  EXPECT_TRUE(platform::CreateFolders(dir / "a\\b"));  // already there
  WriteFileBytes(dir / "file", "x");
  EXPECT_FALSE(platform::CreateFolders(dir / "file\\sub"));
}

TEST(Files, CopyReplaceAndDelete) {
  ScratchDir dir;
  WriteFileBytes(dir / "a", "new");
  WriteFileBytes(dir / "b", "old content");
  EXPECT_TRUE(platform::CopyFileOver(dir / "a", dir / "b"));
  EXPECT_EQ(ReadFileBytes(dir / "b"), "new");
  EXPECT_FALSE(platform::CopyFileOver(dir / "missing", dir / "c"));
  EXPECT_FALSE(platform::FileExists(dir / "c"));

  WriteFileBytes(dir / "t", "replacement");
  EXPECT_TRUE(platform::MoveFileOver(dir / "t", dir / "b"));
  EXPECT_EQ(ReadFileBytes(dir / "b"), "replacement");
  EXPECT_FALSE(platform::FileExists(dir / "t"));
  EXPECT_FALSE(platform::MoveFileOver(dir / "t", dir / "b"));

  EXPECT_TRUE(platform::RemoveFile(dir / "b"));
  EXPECT_FALSE(platform::RemoveFile(dir / "b"));
}

TEST(Files, DeletesAWholeTreeWithoutAsking) {
  ScratchDir dir;
  ASSERT_TRUE(platform::CreateFolders(dir / "backup\\sub"));
  WriteFileBytes(dir / "backup/sub/f", "x");
  WriteFileBytes(dir / "backup/ro", "x");
  std::filesystem::permissions(dir / "backup/ro", std::filesystem::perms::owner_read);
  platform::DeleteFolderTree(dir / "backup");
  EXPECT_FALSE(platform::FolderExists(dir / "backup"));
  platform::DeleteFolderTree(dir / "backup");  // nothing there: nothing happens
}

TEST(Files, CurrentFolder) {
  EXPECT_EQ(std::filesystem::path(platform::CurrentFolder()), std::filesystem::current_path());
}

}  // namespace
