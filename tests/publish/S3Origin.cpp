#include "tests/publish/S3Origin.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/http.h"
#include "tests/publish/PublishFixture.h"

namespace fs = std::filesystem;

namespace {

const char kObjectSuffix[] = "._S3rver_object";

// A port of the tests' range that nothing listens on now.
int FreePort() {
  for (int port = 18900; port <= 18999; ++port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (free) return port;
  }
  ADD_FAILURE() << "no free port in 18900-18999";
  return 0;
}

bool IsRunning(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string line;
  std::getline(in, line);
  return line.find("s3rver") != std::string::npos;
}

}  // namespace

S3Origin::S3Origin(const ScratchDir& dir) : Dir(dir), Data(dir / "s3rver") {
  fs::create_directories(Data);
  Port = FreePort();
  const std::string pidFile = dir / "s3rver.pid";
  const std::string program = FolderFromEnvironment("GLINTPOST_S3RVER");
  // A watch ends the server within a second of this process, however this one ends.
  const std::string watch = "(while kill -0 " + std::to_string(getpid()) +
                            " && kill -0 $server; do sleep 1; done; kill $server)";
  EXPECT_EQ(Shell(std::string("'").append(program).append("' -d '") + Data + "' -a 127.0.0.1 -p " +
                  std::to_string(Port) + " --configure-bucket bk --silent </dev/null >'" +
                  (dir / "s3rver.log") + "' 2>&1 & server=$!; echo $server >'" + pidFile + "'; " +
                  watch + " </dev/null >/dev/null 2>&1 &"),
            0);
  Pid = std::stoi(ReadFileBytes(pidFile));
  // Ready once it answers.
  for (int i = 0; i < 400 && Get(BucketUrl()).Status == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(Get(BucketUrl()).Status, 0) << ReadFileBytes(dir / "s3rver.log");
}

S3Origin::~S3Origin() {
  if (IsRunning(Pid)) kill(Pid, SIGTERM);
  for (int i = 0; i < 200 && IsRunning(Pid); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

std::string S3Origin::BucketUrl() const {
  return "http://127.0.0.1:" + std::to_string(Port) + "/bk/";
}

std::string S3Origin::Environment() const {
  // rclone's S3 backend will not start with a CA bundle it cannot use; none is needed here.
  return "env -u AWS_CA_BUNDLE RCLONE_CONFIG='" + (Dir / "rclone.conf") +
         "' RCLONE_CONFIG_ORIGIN_TYPE=s3 RCLONE_CONFIG_ORIGIN_PROVIDER=Other "
         "RCLONE_CONFIG_ORIGIN_ENDPOINT=http://127.0.0.1:" +
         std::to_string(Port) +
         " RCLONE_CONFIG_ORIGIN_ACCESS_KEY_ID=S3RVER RCLONE_CONFIG_ORIGIN_SECRET_ACCESS_KEY=S3RVER "
         "RCLONE_CONFIG_ORIGIN_FORCE_PATH_STYLE=true RCLONE_CONFIG_ORIGIN_NO_CHECK_BUCKET=true";
}

int S3Origin::Rclone(const std::string& arguments) const {
  return Shell(Environment() + " rclone -q " + arguments + " </dev/null >>'" +
               (Dir / "rclone.log") + "' 2>&1");
}

std::map<std::string, S3Origin::Object> S3Origin::Objects(const std::string& prefix) const {
  std::map<std::string, Object> objects;
  const fs::path folder = fs::path(Data) / "bk" / prefix;
  if (!fs::exists(folder)) return objects;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = fs::relative(entry.path(), folder).generic_string();
    if (!entry.is_regular_file() || !path.ends_with(kObjectSuffix)) continue;
    objects[path.substr(0, path.size() - (sizeof kObjectSuffix - 1))] = {
        ReadFileBytes(entry.path().string()), entry.last_write_time()};
  }
  return objects;
}

Fetched Get(const std::string& url) {
  platform::HttpGet request(url);
  Fetched fetched;
  if (!request.IsOpen()) return fetched;
  fetched.Status = request.Status();
  fetched.CacheControl = request.Header("Cache-Control");
  char buffer[65536];
  for (uint32_t got; (got = request.Read(buffer, sizeof buffer)) > 0;)
    fetched.Body.append(buffer, got);
  return fetched;
}
