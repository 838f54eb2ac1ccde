// How the files are shared with other programs: Windows only, where share modes exist.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/LstFile.h"
#include "engine/md5.h"
#include "tests/RunFixture.h"
#include "tests/TestFiles.h"
#include "util/Exceptions.h"
#include "util/Stream.h"

namespace {

// Another program's handle on path; INVALID_HANDLE_VALUE when the share modes refuse it.
class OtherHandle {
 public:
  // OPEN_EXISTING never creates the file, so a missing path fails just like a refused one. A test
  // that expects Opened() to be false must therefore have written the file first.
  OtherHandle(const std::string& path, DWORD access, DWORD share)
      : Handle(CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~OtherHandle() {
    if (Opened()) CloseHandle(Handle);
  }
  bool Opened() const { return Handle != INVALID_HANDLE_VALUE; }

 private:
  HANDLE Handle;
};

// With everything shared, the newcomer's own share mode conflicts with no handle already open. A
// refusal then comes from the access it asks for.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

TEST(ShareModes, TheListIsNotReadWhileAnotherProgramWritesIt) {
  ScratchDir dir;
  WriteFileBytes(dir / "files.lst", "[s]\nk|1\n[/s]\n");
  TListFile list(dir / "files.lst");
  {
    // The writer shares everything, so the reads below fail because the list's own open does not
    // put up with a handle that may write.
    OtherHandle writer(dir / "files.lst", GENERIC_WRITE, kShareAll);
    ASSERT_TRUE(writer.Opened());
    EXPECT_THROW(list.ReadSection("s"), EInOutError);
    EXPECT_THROW(list.ReadValue("s", "k"), EInOutError);
  }
  // The same list object reads again once the block has closed the writer: a failed open leaves
  // nothing behind that spoils later reads.
  EXPECT_EQ(list.ReadValue("s", "k"), "1");
}

TEST(ShareModes, TheOpenListLetsOthersReadButNotWrite) {
  ScratchDir dir;
  WriteFileBytes(dir / "files.lst", "[s]\nk|1\n[/s]\n");
  {
    TListFile list(dir / "files.lst");
    for (int i = 0; i < 3; ++i) ASSERT_EQ(list.ReadSection("s").Lines[0], "k|1");
    // Each probe is a temporary that is closed at the end of its statement, so it cannot influence
    // the next one.
    EXPECT_TRUE(OtherHandle(dir / "files.lst", GENERIC_READ, kShareAll).Opened());
    EXPECT_FALSE(OtherHandle(dir / "files.lst", GENERIC_WRITE, kShareAll).Opened());
  }
  // Gone with the reader: no handle was left behind by the repeated reads.
  EXPECT_TRUE(OtherHandle(dir / "files.lst", GENERIC_READ | GENERIC_WRITE, 0).Opened());
}

TEST(ShareModes, FileStreamModes) {
  ScratchDir dir;
  WriteFileBytes(dir / "f", "x");
  {
    TFileStream reader(dir / "f", platform::FileMode::OpenReadDenyWrite);
    EXPECT_TRUE(OtherHandle(dir / "f", GENERIC_READ, kShareAll).Opened());
    EXPECT_FALSE(OtherHandle(dir / "f", GENERIC_WRITE, kShareAll).Opened());
    EXPECT_THROW(TFileStream(dir / "f", platform::FileMode::CreateExclusive), EFCreateError);
  }
  {
    // The file already exists, so CreateExclusive asks for sole use and not for a new name. It
    // succeeds now that the reader is gone, and then keeps out even a reader that shares
    // everything.
    TFileStream created(dir / "f", platform::FileMode::CreateExclusive);
    EXPECT_FALSE(OtherHandle(dir / "f", GENERIC_READ, kShareAll).Opened());
    EXPECT_THROW(TFileStream(dir / "f", platform::FileMode::OpenReadDenyWrite), EFOpenError);
  }
}

TEST(ShareModes, DigestReadsAFileThatAnotherProgramHoldsOpenForWriting) {
  ScratchDir dir;
  WriteFileBytes(dir / "f", "abc");
  // Windows opens a file only if the newcomer's share mode allows the access that open handles
  // already have. This one may write, so FileDigest has to share writing, which OpenReadDenyWrite
  // above does not.
  OtherHandle writer(dir / "f", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_TRUE(writer.Opened());
  EXPECT_EQ(DigestToHex(FileDigest(dir / "f")), "900150983cd24fb0d6963f7d28e17f72");
}

// A backup folder holding a file that another program has open cannot be removed: the run ends
// before it checks anything, so that the old backups never pass for this run's.
TEST_F(RunTest, ABackupFolderThatCannotBeRemovedEndsTheRun) {
  Install("a.dat", "old a");
  std::filesystem::create_directories(Installed("backup"));
  WriteFileBytes(Installed("backup/a.dat"), "from an earlier run");
  // The list offers a newer a.dat, so a run that went on would replace "old a" and fail the check
  // on its content.
  PublishList("[settings]\r\nRev|5\r\nModHosts|0\r\n[/settings]\r\n[files_normal]\r\n" +
              Publish("a.dat", "new a") + "\r\n[/files_normal]\r\n");
  Settings.FullCheck = true;
  Settings.BackupFlag = 1;
  {
    // Share mode 0 forbids deleting as well as reading. The handle must be closed before the
    // checks at the end, because they read backup/a.dat themselves.
    OtherHandle game(Installed("backup/a.dat"), GENERIC_READ, 0);
    ASSERT_TRUE(game.Opened());
    Execute();
  }
  const std::vector<std::string> events = Window.Take();
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
            (std::vector<std::string>{"status Update Failed", "show"}));
  for (const std::string& e : events) EXPECT_EQ(e.find("Checking"), std::string::npos) << e;
  EXPECT_EQ(ReadFileBytes(Installed("a.dat")), "old a");
  EXPECT_EQ(ReadFileBytes(Installed("backup/a.dat")), "from an earlier run");
}

}  // namespace
