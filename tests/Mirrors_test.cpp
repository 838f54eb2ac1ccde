// Runs with two update hosts: whatever one host gets wrong, the run takes from the other, and when
// both fail nothing of the installation changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "engine/ListSignature.h"
#include "engine/Paths.h"
#include "tests/RunFixture.h"
#include "tests/TestKeys.h"

namespace {

namespace fs = std::filesystem;
using Events = std::vector<std::string>;

const std::string kDown = "http://127.0.0.1:1/";  // no server listens there

// Damage to a host: what it serves in place of a file ("" removes the file), or, with no path,
// the host is down.
struct Damage {
  std::string path;
  std::string content;
};
const Damage kDownHost{"", ""};

// The release is published on the first host ("srv", the worker's BaseUrl) and on the second
// ("mirror"), each a folder of the test server: to the worker a base URL is a host.
class MirrorsTest : public RunTest {
 protected:
  MirrorsTest() {
    Old = {{"launcher.exe", "launcher A"}, {"a.dat", "stale a"}, {"data/c.dat", "stale c"}};
    for (const auto& [path, content] : Old) Install(path, content);
    Release = {{"launcher.exe", "launcher B"},
               {"a.dat", "new a"},
               {"data/b.dat", PseudoRandomBytes(200000, 1)},
               {"data/c.dat", PseudoRandomBytes(30000, 2)}};
    List = Compress("[settings]\r\nRev|5\r\nModHosts|0\r\n[/settings]\r\n[self]\r\n" +
                    Publish("launcher.exe", Release["launcher.exe"]) +
                    "\r\n[/self]\r\n[files_critical]\r\n" + Publish("a.dat", Release["a.dat"]) +
                    "\r\n[/files_critical]\r\n[files_normal]\r\n" +
                    Publish("data\\b.dat", Release["data/b.dat"]) + "\r\n" +
                    Publish("data\\c.dat", Release["data/c.dat"]) + "\r\n[/files_normal]\r\n");
    WriteFileBytes(Served("files.lst.bz2"), List);
    WriteFileBytes(Served("files.lst.bz2.minisig"),
                   TestSignature("list", List, ListTrustedComment(5, 1800000000)));
    fs::rename(Dir / "srv", Dir / "release");
    Before = Installation();
  }

  // Both hosts serve the release afresh, with the damages given; the installation is as before,
  // and no revision is stored.
  void Serve(const std::vector<Damage>& first, const std::vector<Damage>& second) {
    const auto serve = [this](const std::string& host, const std::vector<Damage>& damages) {
      fs::remove_all(Dir / host);
      fs::copy(Dir / "release", Dir / host, fs::copy_options::recursive);
      std::string base = TestServerUrl() + Dir.Name() + "/" + host;  // its "/" comes from the run
      for (const Damage& d : damages) {
        if (d.path.empty())
          base = kDown;
        else if (d.content.empty())
          fs::remove(Dir / (host + "/" + d.path));
        else
          WriteFileBytes(Dir / (host + "/" + d.path), d.content);
      }
      return base;
    };
    Settings.BaseUrl = serve("srv", first);
    Settings.Mirrors = {serve("mirror", second)};
    for (const std::string& path : FilesIn(Dir / "inst")) fs::remove(Installed(path));
    for (const auto& [path, content] : Old) Install(path, content);
    Settings.KnownRevision = 4;
    System.ForgetScripts();
  }

  // Every file of the installation with the MD5 digest of its content.
  std::map<std::string, std::string> Installation() {
    std::map<std::string, std::string> files;
    for (const std::string& path : FilesIn(Dir / "inst"))
      files[path] = Md5Hex(ReadFileBytes(Installed(path)));
    return files;
  }

  // The paths asked of a host since requests was made, each once, in order.
  std::vector<std::string> AskedOf(const ServerRequests& requests, const std::string& host) {
    std::set<std::string> paths;
    const std::string prefix = "GET /" + Dir.Name() + "/" + host + "/";
    for (const std::string& line : requests.Since())
      if (line.rfind(prefix, 0) == 0)
        paths.insert(line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size()));
    return {paths.begin(), paths.end()};
  }

  // The installation's files and the release's, with their contents.
  std::map<std::string, std::string> Old;
  std::map<std::string, std::string> Release;
  std::string List;
  std::map<std::string, std::string> Before;  // the installation's digests
};

const std::vector<std::string> kEverything = {"a.dat.bz2", "data/b.dat.bz2", "data/c.dat.bz2",
                                              "files.lst.bz2", "launcher.exe.bz2"};

TEST_F(MirrorsTest, WhatTheFirstHostGetsWrongComesFromTheSecond) {
  const std::string html = "<html><body><h1>Site under maintenance</h1></body></html>\n";
  const std::string otherList = Compress("[settings]\r\nRev|6\r\nModHosts|0\r\n[/settings]\r\n");
  std::vector<std::string> signedEverything = kEverything;
  signedEverything.insert(signedEverything.begin() + 4, "files.lst.bz2.minisig");
  const struct {
    const char* what;
    bool signedList;
    std::vector<Damage> damages;
    std::vector<std::string> fromMirror;  // what the second host is asked for
  } cases[] = {
      {"down", false, {kDownHost}, kEverything},
      {"an error page for the list", false, {{"files.lst.bz2", html}}, kEverything},
      {"no list (404)", false, {{"files.lst.bz2", ""}}, kEverything},
      {"an empty list", false, {{"files.lst.bz2.fault", "cut 0"}}, kEverything},
      {"a list cut short", false, {{"files.lst.bz2.fault", "cut 100"}}, kEverything},
      {"a bzip2 file that is no list", false, {{"files.lst.bz2", Compress(html)}}, kEverything},
      {"damaged packages",
       false,
       {{"a.dat.bz2", Compress("other a")},
        {"data/b.dat.bz2.fault", "cut 50000"},
        {"data/c.dat.bz2", ""},
        {"launcher.exe.bz2.fault", "reset 10"}},
       {"a.dat.bz2", "data/b.dat.bz2", "data/c.dat.bz2", "launcher.exe.bz2"}},
      {"another key's signature",
       true,
       {{"files.lst.bz2.minisig", TestSignature("other", List, ListTrustedComment(5, 1800000000))}},
       signedEverything},
      {"another list than the signature's", true, {{"files.lst.bz2", otherList}}, signedEverything},
      {"a signed list of another revision than its signature names",
       true,
       {{"files.lst.bz2", otherList},
        {"files.lst.bz2.minisig",
         TestSignature("list", otherList, ListTrustedComment(5, 1800000000))}},
       signedEverything},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Serve(c.damages, {});
    Settings.ListKey = c.signedList ? TestPublicKey("list") : "";
    const ServerRequests requests(Dir);
    Execute();
    EXPECT_EQ(LastEvents(Window.Take(), 3),
              (Events{"revision 5", "status All the files have been updated", "show"}));
    std::map<std::string, std::string> updated;
    for (const auto& [path, content] : Release) updated[path] = Md5Hex(content);
    updated["launcher.exe"] = Md5Hex("launcher A");  // beside it the new one, for the script
    updated["launcher.exe.New"] = Md5Hex("launcher B");
    updated["Update.bat"] = Installation()["Update.bat"];
    EXPECT_EQ(Installation(), updated);
    EXPECT_EQ(System.StartedScripts(), std::vector<std::string>{Steps.BaseDir + "Update.bat"});
    EXPECT_EQ(AskedOf(requests, "mirror"), c.fromMirror);
  }
}

TEST_F(MirrorsTest, WhatNoHostServesFailsTheRunAndBreaksNothing) {
  const struct {
    const char* what;
    std::vector<Damage> first;
    std::vector<Damage> second;
    const char* kept;  // the file that stays as it was; none: the whole installation does
  } cases[] = {
      {"both down", {kDownHost}, {kDownHost}, nullptr},
      {"one down, the other's list an error page",
       {kDownHost},
       {{"files.lst.bz2", "<html>error</html>"}},
       nullptr},
      {"both lists cut short",
       {{"files.lst.bz2.fault", "cut 100"}},
       {{"files.lst.bz2.fault", "cut 200"}},
       nullptr},
      {"a package damaged on both",
       {{"a.dat.bz2", Compress("other a")}},
       {{"a.dat.bz2.fault", "cut 20"}},
       "a.dat"},
      {"a package on neither", {{"data/c.dat.bz2", ""}}, {kDownHost}, "data/c.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Serve(c.first, c.second);
    Execute();
    const Events events = Window.Take();
    EXPECT_EQ(LastEvents(events, 2), (Events{"status Update Failed", "show"}));
    for (const std::string& e : events) EXPECT_NE(e.rfind("revision", 0), 0u) << e;
    EXPECT_EQ(Settings.KnownRevision, 4);
    const std::map<std::string, std::string> after = Installation();
    if (!c.kept) {
      EXPECT_EQ(after, Before);
      continue;
    }
    // The other files are installed; the one no host serves stays as it was.
    for (const auto& [path, digest] : after)
      EXPECT_TRUE((Before.count(path) && digest == Before.at(path)) ||
                  (Release.count(path) && digest == Md5Hex(Release.at(path))) ||
                  path == "launcher.exe.New" || path == "Update.bat" ||
                  path.rfind(std::string(kPartsFolder) + "/", 0) == 0)  // kept for the next run
          << path;
    ASSERT_EQ(after.count(c.kept), 1u);
    EXPECT_EQ(after.at(c.kept), Before.at(c.kept));
  }
}

}  // namespace
