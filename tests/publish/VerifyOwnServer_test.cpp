// verify against servers of the test's own: one that goes away part-way, and HTTPS ones.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/publish/PublishFixture.h"
#include "tools/publish/verify/Verify.h"
#include "util/Exceptions.h"

namespace {

namespace fs = std::filesystem;

// The tests' HTTP server serving a folder from a state folder of its own, over HTTPS when given a
// certificate and its key; stopped when it goes, unless it has stopped by itself.
class OwnServer {
 public:
  OwnServer(const std::string& root, const std::string& state, const std::string& tls = "") {
    fs::create_directories(state);
    EXPECT_EQ(Shell("python3 '" + FolderFromEnvironment("GLINTPOST_HTTP_SERVER") + "' --root '" +
                    root + "' --state '" + state + "' " + tls + " </dev/null >/dev/null 2>'" +
                    state + "/err' &"),
              0);
    // Waits for the server to be listening; it writes its port file only then.
    for (int i = 0; i < 400 && !fs::exists(state + "/port"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    Port = std::stoi(ReadFileBytes(state + "/port"));
    Pid = std::stoi(ReadFileBytes(state + "/pid"));
  }
  ~OwnServer() {
    if (Running()) kill(Pid, SIGTERM);
    for (int i = 0; i < 400 && Running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }

  int Port = 0;

 private:
  // Whether the process of that number is still this server (a finished one has no command line).
  bool Running() const {
    std::ifstream in("/proc/" + std::to_string(Pid) + "/cmdline");
    std::string line;
    std::getline(in, line);
    return line.find("http_server.py") != std::string::npos;
  }

  int Pid = 0;
};

class VerifyOwnServerTest : public PublishTest {
 protected:
  void SetUp() override {
    Put("launcher.exe", PseudoRandomBytes(3000, 1));
    Put("data/maps.dat", PseudoRandomBytes(50000, 2));
    Put("data/small.txt", "small");
    BuildOptions options = Options();
    options.Self = "launcher.exe";
    Build(options);
  }

  VerifySummary Check(const std::string& url) {
    VerifyOptions options;
    options.Target = url;
    options.Jobs = 1;  // in the list's order: the launcher, then data/maps.dat, data/small.txt
    return Verify(options, false);
  }

  // A self-signed certificate for localhost and its key, as files name.pem and name.key.
  void MakeCertificate(const std::string& name) {
    ASSERT_EQ(Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
                    "-addext subjectAltName=DNS:localhost -keyout '" +
                    (Dir / name) + ".key' -out '" + (Dir / name) + ".pem' 2>/dev/null"),
              0);
  }
};

TEST_F(VerifyOwnServerTest, AServerThatGoesAwayPartWayLeavesOneProblemPerPackage) {
  // The server stops once it has sent the launcher's package.
  WriteFileBytes(Patch() + "/launcher.exe.bz2.fault", "stop");
  OwnServer server(Patch(), Dir / "state");
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port) + "/";
  const VerifySummary summary = Check(url);
  EXPECT_EQ(summary.Problems,
            (std::vector<std::string>{
                "data/maps.dat: cannot fetch " + url + "data/maps.dat.bz2: Connection refused",
                "data/small.txt: cannot fetch " + url + "data/small.txt.bz2: Connection refused"}));
  EXPECT_EQ(summary.Packages, 3u);
}

TEST_F(VerifyOwnServerTest, HttpsWorksWithATrustedCertificateAndFailsWithAnUntrustedOne) {
  MakeCertificate("server");
  MakeCertificate("stranger");
  OwnServer server(
      Patch(), Dir / "state",
      "--certificate '" + (Dir / "server.pem") + "' --key '" + (Dir / "server.key") + "'");
  const std::string url = "https://localhost:" + std::to_string(server.Port) + "/";
  const struct {
    const char* what;
    std::string environment;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"trusted", "CURL_CA_BUNDLE='" + (Dir / "server.pem") + "'", 0,
       "3 packages checked, 0 problems\n", ""},
      {"the system's authorities only", "CURL_CA_BUNDLE=", 2, "",
       "glintpost-publish: Cannot fetch " + url +
           "files.lst.bz2: SSL certificate problem: self-signed certificate\n"},
      {"another authority", "CURL_CA_BUNDLE='" + (Dir / "stranger.pem") + "'", 2, "",
       "glintpost-publish: Cannot fetch " + url +
           "files.lst.bz2: SSL certificate problem: self-signed certificate\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(Dir, "verify '" + url + "'", c.environment);
    EXPECT_EQ(run.Status, c.status) << c.what;
    EXPECT_EQ(run.Out, c.out) << c.what;
    EXPECT_EQ(run.Err, c.err) << c.what;
  }
  // A damaged package over HTTPS is found as over HTTP.
  WriteFileBytes(Patch() + "/data/small.txt.bz2", Compress("other"));
  const ToolRun run =
      RunTool(Dir, "verify '" + url + "' --quiet", "CURL_CA_BUNDLE='" + (Dir / "server.pem") + "'");
  EXPECT_EQ(run.Status, 1);
  EXPECT_NE(run.Err.find("data/small.txt: the contents have MD5 " + Md5Hex("other")),
            std::string::npos)
      << run.Err;
}

}  // namespace
