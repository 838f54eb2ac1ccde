/*
 * Publishes small releases within the test process and checks the resulting patch folder by
 * independent means: the launcher's list reader and extraction stream, the bzip2 and md5sum
 * commands, and comparisons between folders. Most tests follow one path: Put fills the release,
 * Options is adjusted, Build publishes, and the files on disk are inspected. The last test leaves
 * publishing aside and changes a file underneath ReadWhole. The shell commands need bzip2 and
 * md5sum installed.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/LstFile.h"
#include "tests/publish/PublishFixture.h"
#include "tools/publish/common/WholeFile.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

namespace fs = std::filesystem;

class RoundTripTest : public PublishTest {
 protected:
  // A small release: nested folders, an empty file, a file of a few hundred KiB, text.
  void PutRelease() {
    // Five files in all; the counts 5 and 37 in the tests below depend on that.
    Put("launcher.exe", PseudoRandomBytes(5000, 1));
    Put("system/dm.exe", PseudoRandomBytes(70000, 2));
    Put("data/maps.dat", std::string(300000, 'm') + PseudoRandomBytes(200000, 3));
    Put("data/empty.dat", "");
    Put("data/deep/er/text.txt", "one line\r\nand another\r\n");
  }
};

TEST_F(RoundTripTest, TheLaunchersReaderAndExtractionGetEveryFileBack) {
  PutRelease();
  BuildOptions options = Options();
  // Self takes launcher.exe, the pattern takes system/dm.exe, and the three files under data/
  // remain for files_normal.
  options.Self = "launcher.exe";
  options.Critical = {"system/*.exe"};
  options.Hosts = {{"192.0.2.10", "loginhost"}};
  const PublishSummary summary = Build(options);
  EXPECT_EQ(summary.Revision, 1);
  EXPECT_EQ(summary.Files, 5u);
  EXPECT_EQ(summary.Packed, 5u);

  // The launcher's reader opens a file on disk, so the list is unpacked into one first. The
  // comparison after it proves that the plain files.lst and the packed list say the same.
  WriteFileBytes(Dir / "files.lst", Extract(Patch() + "/files.lst.bz2"));
  EXPECT_EQ(ReadFileBytes(Dir / "files.lst"), ReadFileBytes(Patch() + "/files.lst"));
  TListFile list(Dir / "files.lst");
  EXPECT_EQ(list.ReadValue("settings", "Rev"), "1");
  EXPECT_EQ(list.ReadValue("settings", "ModHosts"), "1");
  EXPECT_EQ(list.ReadSection("hosts").Lines, std::vector<std::string>{"192.0.2.10|loginhost"});
  std::vector<std::string> seen;
  for (const char* section : {"self", "files_critical", "files_normal"}) {
    for (const std::string& line : list.ReadSection(section)) {
      // Here the fields stand in the reverse of the order in which ListText writes them: a line
      // "a.dat|MD5|14" gives the size at 0, the digest at 1 and the name at 2.
      const TStringList fields = SplitFields(line, "|");
      ASSERT_EQ(fields.Count(), 3) << line;
      std::string path = fields[2];
      std::replace(path.begin(), path.end(), '\\', '/');
      seen.push_back(std::string(section) + " " + path);
      const std::string package = Patch() + "/" + path + ".bz2";
      // Compared inside EXPECT_TRUE, so a mismatch prints the path and not half a megabyte of
      // binary data.
      EXPECT_TRUE(Extract(package) == ReadFileBytes(Release() + "/" + path)) << path;
      // The digest is that of the release file's contents, whereas the size checked next is that
      // of the compressed package.
      EXPECT_EQ(fields[1], Md5Hex(ReadFileBytes(Release() + "/" + path))) << path;
      EXPECT_EQ(StrToInt(fields[0]), static_cast<int32_t>(fs::file_size(package))) << path;
    }
  }
  // Sections come in the order of the loop, and names within files_normal are sorted.
  EXPECT_EQ(seen, (std::vector<std::string>{"self launcher.exe", "files_critical system/dm.exe",
                                            "files_normal data/deep/er/text.txt",
                                            "files_normal data/empty.dat",
                                            "files_normal data/maps.dat"}));
  // The exact contents of the folder, which also shows that no temporary or lock file stayed
  // behind.
  EXPECT_EQ(FilesIn(Patch()),
            (std::vector<std::string>{"data/deep/er/text.txt.bz2", "data/empty.dat.bz2",
                                      "data/maps.dat.bz2", "files.lst", "files.lst.bz2",
                                      "launcher.exe.bz2", "system/dm.exe.bz2"}));
}

TEST_F(RoundTripTest, Bzip2AndMd5sumAgreeWithEveryPackageAndDigest) {
  PutRelease();
  BuildOptions options = Options();
  // Block size 1 means 100,000 bytes in bzip2, so the 200,000 random bytes in data/maps.dat need
  // more than one block.
  options.BlockSize = 1;
  Build(options);
  for (const std::string& name : FilesIn(Patch())) {
    // files.lst is plain text, the one file here that is not a package.
    if (name == "files.lst") continue;
    EXPECT_EQ(Shell("bzip2 -t '" + Patch() + "/" + name + "'"), 0) << name;
  }
  // md5sum reads "DIGEST  PATH" lines; the list's paths with "/" are paths of the release.
  std::string sums;
  const FileList list = Published();
  // No Self is set in these options, so launcher.exe is listed among the normal files and the two
  // sections cover the whole release.
  for (const auto* section : {&list.Critical, &list.Normal}) {
    for (const ListEntry& entry : *section) {
      std::string path = entry.Name;
      std::replace(path.begin(), path.end(), '\\', '/');
      sums += entry.Md5 + "  " + path + "\n";
    }
  }
  WriteFileBytes(Dir / "sums", sums);
  EXPECT_EQ(Shell("cd '" + Release() + "' && md5sum --quiet -c '" + (Dir / "sums") + "'"), 0);
  // Guards against a list with entries missing, which md5sum would not notice since it checks just
  // the lines it is given.
  EXPECT_EQ(std::count(sums.begin(), sums.end(), '\n'), 5);
}

TEST_F(RoundTripTest, ThePatchFolderDoesNotDependOnTheNumberOfJobs) {
  PutRelease();
  // Sizes run from 0 to 29000 bytes, so the work differs from file to file and parallel jobs may
  // finish in another order than they began.
  for (int i = 0; i < 30; ++i)
    Put("many/f" + std::to_string(i) + ".dat",
        PseudoRandomBytes(1000u * static_cast<unsigned>(i), static_cast<unsigned>(i)));
  BuildOptions options = Options();
  options.Critical = {"many/f1*"};
  options.Jobs = 1;
  options.PatchDir = Dir / "one";
  Build(options);
  options.Jobs = 4;
  options.PatchDir = Dir / "four";
  Build(options);
  const auto one = Snapshot(Dir / "one"), four = Snapshot(Dir / "four");
  // 30 small files and the 5 of PutRelease, each as a package, plus files.lst and files.lst.bz2.
  ASSERT_EQ(one.size(), 37u);
  ASSERT_EQ(one.size(), four.size());
  // Compares names and bytes but not times, as the two folders were written one after the other.
  for (const auto& [name, state] : one)
    EXPECT_TRUE(four.count(name) && four.at(name).Bytes == state.Bytes) << name;
}

TEST_F(PublishTest, NamesAreWrittenInTheChosenCodePage) {
  Put("caf\xc3\xa9/men\xc3\xba.txt", "1252");
  Build(Options());
  // In the list, C3 A9 and C3 BA of UTF-8 become the single bytes E9 and FA of Windows-1252, and
  // "/" becomes a backslash.
  EXPECT_EQ(Published().Normal.at(0).Name, "caf\xe9\\men\xfa.txt");

  // A release in another code page goes to a patch folder of its own: the old list's names
  // would be read in the new code page.
  fs::remove_all(Release());
  fs::remove_all(Patch());
  Put("\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.dat", "932");  // "data" in katakana
  BuildOptions options = Options();
  options.CodePage = 932;
  Build(options);
  const FileList list = Published();
  ASSERT_EQ(list.Normal.size(), 1u);
  // Three characters of three UTF-8 bytes each become two bytes each. Second bytes such as 5B and
  // 5E lie in the ASCII range, so a name in this code page cannot be treated byte by byte. The
  // package on disk keeps its UTF-8 name, as the check below shows.
  EXPECT_EQ(list.Normal[0].Name, "\x83\x66\x81\x5b\x83\x5e.dat");
  EXPECT_EQ(FilesIn(Patch()),
            (std::vector<std::string>{"files.lst", "files.lst.bz2",
                                      "\xe3\x83\x87\xe3\x83\xbc\xe3\x82\xbf.dat.bz2"}));
}

TEST_F(PublishTest, LinksInsideTheReleaseArePublishedAsTheFilesTheyLeadTo) {
  Put("data/real.dat", "the contents");
  // Both link targets are relative to the folder that holds the link. The alias leads to all of
  // data/, link.dat included, which makes four published paths for one real file.
  fs::create_directory_symlink("data", Release() + "/alias");
  fs::create_symlink("real.dat", Release() + "/data/link.dat");
  Build(Options());
  for (const char* path : {"alias/real.dat", "alias/link.dat", "data/link.dat", "data/real.dat"})
    EXPECT_EQ(Extract(Patch() + "/" + path + ".bz2"), "the contents") << path;
  EXPECT_EQ(Published().Normal.size(), 4u);
}

TEST_F(PublishTest, ModHostsFollowsTheHostsUnlessTold) {
  Put("a.dat", "a");
  // An empty modHosts lets the hosts decide: none gives 0, one gives 1. A value that is set wins
  // over them either way.
  const struct {
    std::vector<HostEntry> hosts;
    std::optional<bool> modHosts;
    bool expected;
  } cases[] = {
      {{}, std::nullopt, false},
      {{{"192.0.2.10", "loginhost"}}, std::nullopt, true},
      {{{"192.0.2.10", "loginhost"}}, false, false},
      {{}, true, true},
  };
  for (const auto& c : cases) {
    BuildOptions options = Options();
    options.Hosts = c.hosts;
    options.ModHosts = c.modHosts;
    options.Force = true;  // each case takes away what the one before published
    Build(options);
    EXPECT_NE(ReadFileBytes(Patch() + "/files.lst").find(c.expected ? "ModHosts|1" : "ModHosts|0"),
              std::string::npos);
    // The [hosts] section depends on the hosts alone: the last case writes ModHosts|1 without it,
    // the third writes the section with ModHosts|0.
    EXPECT_EQ(ReadFileBytes(Patch() + "/files.lst").find("[hosts]") != std::string::npos,
              !c.hosts.empty());
  }
}

// Another program cutting a release file short or adding to it while the tool reads it: a clear
// error (a mapped read would die of SIGBUS instead), and so nothing is published.
TEST(ReadWhole, AFileThatChangesWhileItIsReadIsAnError) {
  ScratchDir dir;
  const std::string path = dir / "big.dat";
  for (const bool shrink : {true, false}) {
    WriteFileBytes(path, std::string(300000, 'x'));
    bool changed = false;
    try {
      // The callback changes the file while ReadWhole is still at work, from 300000 bytes to 1000
      // or to 400000. The flag limits this to its first call in each round.
      ReadWhole(path, [&](const char*, size_t) {
        if (changed) return;
        changed = true;
        fs::resize_file(path, shrink ? 1000 : 400000);
      });
      // Reached when ReadWhole returns without throwing, which would mean that the change went
      // unnoticed.
      ADD_FAILURE() << "no error when the file " << (shrink ? "shrinks" : "grows");
    } catch (const EInOutError& e) {
      EXPECT_NE(e.Message.find("changed while it was read"), std::string::npos) << e.Message;
    }
  }
  // The counterpart: a file left alone is read without an error, and its digest agrees with Md5Hex
  // over the same bytes.
  WriteFileBytes(path, "steady");
  EXPECT_EQ(DigestToHex(ReadFileDigest(path)), Md5Hex("steady"));
}

}  // namespace
