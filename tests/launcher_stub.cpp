// Stands in for the launcher in the self-update test until the window exists: runs one update
// run in the current folder against the URL in "patch-url.txt" and appends what happens to
// "runs.log". Built as two versions, with and without a list key; version A stays up after its
// run, so that only the replacement script's kill ends it. With "elevate-with.txt" it may not
// write the hosts file.
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "engine/GetFilesThr.h"
#include "engine/HostsFile.h"
#include "platform/handover.h"

namespace {

void Log(const std::string& line) { std::ofstream("runs.log", std::ios::app) << line << "\n"; }

class LogWindow : public TQuietWindow {
 public:
  explicit LogWindow(platform::HandOver& hand) : Hand(hand) {}
  void SetStatus(const std::string& text) override {
    if (!text.empty()) Log(std::string(GLINTPOST_STUB_VERSION) + " status " + text);
  }
  void ShowButtons() override { Hand.Quit(); }

 private:
  platform::HandOver& Hand;
};

}  // namespace

int main() {
  const std::string version = GLINTPOST_STUB_VERSION;
  Log(version + " started");
  std::stringstream url;
  url << std::ifstream("patch-url.txt").rdbuf();
  platform::HandOver hand;
  LogWindow window(hand);
  auto worker = std::make_unique<GFilesThread>(window, hand);
  worker->BaseUrl = url.str();
  worker->ListKey = GLINTPOST_STUB_KEY;
  // For the hosts test: this stub may not write the hosts file, and the launcher named in the file
  // merges the entries with administrator rights instead.
  std::stringstream elevate;
  elevate << std::ifstream("elevate-with.txt").rdbuf();
  if (!elevate.str().empty()) {
    worker->WriteHosts = [](const std::string& path, const std::string&,
                            const std::function<void()>&) {
      throw EAccessDenied("Cannot write \"" + path + "\": refused for the test");
    };
    worker->MergeHostsElevated = [program = elevate.str()](const TStringList& entries) {
      return MergeHostsElevated(program, entries);
    };
  }
  GFilesThread::Start(std::move(worker));
  hand.Serve();
  Log(version + " finished");
  if (version == "A") std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}
