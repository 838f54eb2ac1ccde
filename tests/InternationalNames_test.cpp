// Files named outside ASCII, fetched from a server that holds names in UTF-8.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Install.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "tests/TestFiles.h"
#include "tests/WorkerFixture.h"

namespace {

using InternationalNames = WorkerFixture;

// The name given in Windows-1252, as the file functions here take it.
std::string Local(const std::string& windows1252) {
  std::string local;
  EXPECT_TRUE(platform::FromCodePage(windows1252, 1252, local)) << windows1252;
  return local;
}

// The test's own paths and streams take names in another code page than the file functions here
// (under Wine): the named files are reached through the latter, below folders named in ASCII.
void WriteNamed(const std::string& path, const std::string& bytes) {
  platform::File file(path, platform::FileMode::CreateExclusive);
  ASSERT_TRUE(file.IsOpen()) << path;
  ASSERT_EQ(file.Write(bytes.data(), static_cast<int32_t>(bytes.size())),
            static_cast<int32_t>(bytes.size()));
}

std::string ReadNamed(const std::string& path) {
  platform::File file(path, platform::FileMode::OpenReadDenyWrite);
  EXPECT_TRUE(file.IsOpen()) << path;
  std::string bytes;
  char buffer[4096];
  for (int32_t n; file.IsOpen() && (n = file.Read(buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<size_t>(n));
  return bytes;
}

TEST_F(InternationalNames, AreFetchedUnderTheirUtf8NamesPercentEncoded) {
  std::filesystem::create_directories(Served("docs"));
  const std::string package = Compress("credits");
  WriteNamed(Served("docs") + "/" + Local("Zo\xeb credits.txt.bz2"), package);
  Pending.Add(Local("docs\\Zo\xeb credits.txt") + "|" + Md5Hex("credits") + "|" +
              std::to_string(package.size()));
  const ServerRequests requests(Dir);
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "All the files have been updated");
  EXPECT_EQ(ReadNamed(Installed("docs") + "/" + Local("Zo\xeb credits.txt")), "credits");
  EXPECT_EQ(requests.Since(), std::vector<std::string>{"GET /" + Dir.Name() +
                                                       "/srv/docs/Zo%C3%AB%20credits.txt.bz2 "
                                                       "Tarnwick"});
}

#ifndef _WIN32
// Every byte is text in Windows-1252, the code page of Wine's Windows here: only UTF-8 has bytes
// that are none.
TEST_F(InternationalNames, OneThatIsNoTextHereFailsAsAPackageThatCannotBeFetched) {
  Pending.Add(Publish("a.dat", "new a"));
  Pending.Add("Zo\xeb.dat|0123456789abcdef0123456789abcdef|5");
  Pending.Add(Publish("c.dat", "new c"));
  const ServerRequests requests(Dir);
  Status = InstallFiles(Steps, Pending);
  EXPECT_EQ(Status, "Update Failed");
  EXPECT_EQ(FilesIn(Dir / "inst"), std::vector<std::string>{"a.dat"});
  EXPECT_EQ(requests.Since(),
            std::vector<std::string>{"GET /" + Dir.Name() + "/srv/a.dat.bz2 Tarnwick"});
}
#endif

}  // namespace
