// A republish that would silently take away what the published list has is refused, and done
// with --force.
#include <gtest/gtest.h>

#include <functional>

#include "tests/TestKeys.h"
#include "tests/publish/PublishFixture.h"
#include "tools/publish/common/PublishErrors.h"

namespace {

class GuardTest : public PublishTest {
 protected:
  // One file for each place in the list: Full makes the launcher the self entry and system/dm.exe
  // critical, which leaves data/a.dat as the one normal file. Without the self entry the launcher
  // becomes normal too, hence the two normal files expected in the first case.
  void SetUp() override {
    Put("Glintpost.exe", "launcher");
    Put("system/dm.exe", "game");
    Put("data/a.dat", "a");
  }

  // The release as it was published: signed, with a launcher, a critical file and a host.
  BuildOptions Full() const {
    // ModHosts is not set here, yet the host entry alone has it published as 1; the case that
    // clears Hosts therefore expects ModHosts off as well.
    BuildOptions options = Options();
    options.SecretKey = TestKeyFile("list.key");
    options.Self = "Glintpost.exe";
    options.Critical = {"system/*"};
    options.Hosts = {{"10.0.0.1", "login.example"}};
    return options;
  }
};

TEST_F(GuardTest, WhatAPublishWouldDropIsRefusedAndPublishedWithForce) {
  const struct {
    const char* what;
    std::function<void(BuildOptions&)> change;
    std::string refusal;                             // a part of the first problem
    std::function<bool(const FileList&)> published;  // what the forced publish shows
  } cases[] = {
      {"self entry gone", [](BuildOptions& o) { o.Self.clear(); },
       "the published [self] entry Glintpost.exe would go",
       [](const FileList& l) { return !l.Self && l.Normal.size() == 2; }},
      {"hosts gone", [](BuildOptions& o) { o.Hosts.clear(); },
       "the published host entry 10.0.0.1 login.example would go (--host "
       "10.0.0.1=login.example keeps it)",
       [](const FileList& l) { return l.Hosts.empty() && !l.ModHosts; }},
      {"host changed",
       [](BuildOptions& o) {
         // The same host name at another address still counts as losing the published entry.
         o.Hosts = {{"10.0.0.2", "login.example"}};
       },
       "the published host entry 10.0.0.1 login.example would go",
       [](const FileList& l) { return l.Hosts.size() == 1 && l.Hosts[0].Address == "10.0.0.2"; }},
      {"ModHosts 0", [](BuildOptions& o) { o.ModHosts = false; },
       "ModHosts would change from 1 to 0", [](const FileList& l) { return !l.ModHosts; }},
      {"critical file now normal", [](BuildOptions& o) { o.Critical.clear(); },
       "system/dm.exe would move from [files_critical] to [files]",
       [](const FileList& l) { return l.Critical.empty(); }},
      {"unsigned over signed", [](BuildOptions& o) { o.SecretKey.clear(); },
       "the published list is signed and this one would not be",
       [](const FileList& l) { return l.Revision == 1; }},
      {"another key",
       [](BuildOptions& o) {
         o.SecretKey = TestKeyFile("other.key");
         // The files are the same as before, so the revision is given to ask for a new one
         // whatever the comparison with the published list finds.
         o.Revision = 2;
       },
       "the published list is signed with the key ",
       [](const FileList& l) { return l.Revision == 2; }},
  };
  for (const auto& c : cases) {
    // With the served folder gone, Full is published as revision 1 again, so no case sees what the
    // forced publish of the one before left.
    std::filesystem::remove_all(Patch());
    Build(Full());
    const auto before = Snapshot(Patch());
    BuildOptions options = Full();
    c.change(options);
    // The order matters: the loop ends with DryRun false, and the forced publish further down uses
    // the same options and has to write.
    for (const bool dryRun : {true, false}) {  // a dry run refuses it as the publish does
      options.DryRun = dryRun;
      try {
        Build(options);
        ADD_FAILURE() << c.what << ": published";
      } catch (const ERefused& e) {
        // At least two entries, so that the first (the refusal) and the last (the hint about
        // --force) are different ones.
        ASSERT_GE(e.Problems.size(), 2u) << c.what;
        EXPECT_NE(e.Problems[0].find(c.refusal), std::string::npos)
            << c.what << ": " << e.Problems[0];
        EXPECT_EQ(e.Problems.back(), "--force publishes it all the same") << c.what;
      }
      ExpectUnchanged(Patch(), before, c.what);
    }
    options.Force = true;
    // An unsigned publish of the same release changes nothing: the signed list stays.
    const int32_t revision = options.SecretKey.empty() ? 1 : 2;
    EXPECT_EQ(Build(options).Revision, revision) << c.what;
    EXPECT_EQ(Published().Revision, revision) << c.what;
    EXPECT_TRUE(c.published(Published())) << c.what;
  }
}

TEST_F(GuardTest, TheToolSaysWhatWouldGoAndExitsWithOne) {
  BuildOptions full = Full();
  // Published unsigned, so the run below, which gives no key, is refused for the dropped entries
  // and not for a missing signature.
  full.SecretKey.clear();
  Build(full);
  const ToolRun run = RunTool(Dir, "build '" + Release() + "' '" + Patch() + "' --quiet");
  EXPECT_EQ(run.Status, 1);
  // One run has to name all three losses, so the tool may not stop at the first it finds.
  for (const char* text : {"[self] entry Glintpost.exe would go", "10.0.0.1 login.example would go",
                           "system/dm.exe would move", "nothing was published"})
    EXPECT_NE(run.Err.find(text), std::string::npos) << text << " in " << run.Err;
  EXPECT_EQ(Published().Revision, 1);
}

}  // namespace
