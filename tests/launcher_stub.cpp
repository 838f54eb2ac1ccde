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
#include "platform/handover.h"
#include "platform/system.h"
#include "tests/ForwardingSystem.h"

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

// The system, less the rights to write the hosts file: the launcher named in "elevate-with.txt"
// runs with administrator rights in place of this one.
class NoHostsRights : public ForwardingSystem {
 public:
  explicit NoHostsRights(std::string elevate)
      : ForwardingSystem(platform::RealSystem()), Elevate(std::move(elevate)) {}
  std::unique_ptr<platform::ISystemFile> Open(const std::string& path,
                                              platform::FileMode mode) override {
    if (mode != platform::FileMode::OpenReadDenyWrite &&
        path.find("\\drivers\\etc\\") != std::string::npos) {
      Refused = true;
      return nullptr;
    }
    Refused = false;
    return Inner.Open(path, mode);
  }
  bool LastErrorIsAccessDenied() override { return Refused || Inner.LastErrorIsAccessDenied(); }
  int RunElevated(const std::string&, const std::string& arguments) override {
    return Inner.RunElevated(Elevate, arguments);
  }

 private:
  std::string Elevate;
  bool Refused = false;
};

}  // namespace

int main() {
  const std::string version = GLINTPOST_STUB_VERSION;
  Log(version + " started");
  std::stringstream url;
  url << std::ifstream("patch-url.txt").rdbuf();
  platform::HandOver hand;
  LogWindow window(hand);
  TRunSettings settings;
  settings.BaseUrl = url.str();
  settings.ListKey = GLINTPOST_STUB_KEY;
  // For the hosts test: this stub may not write the hosts file, and the launcher named in the file
  // merges the entries with administrator rights instead.
  std::stringstream elevate;
  elevate << std::ifstream("elevate-with.txt").rdbuf();
  NoHostsRights noHostsRights(elevate.str());
  platform::ISystem& system = elevate.str().empty()
                                  ? platform::RealSystem()
                                  : static_cast<platform::ISystem&>(noHostsRights);
  GFilesThread::Start(std::make_unique<GFilesThread>(window, hand, system, std::move(settings)));
  hand.Serve();
  Log(version + " finished");
  if (version == "A") std::this_thread::sleep_for(std::chrono::seconds(60));
  return 0;
}
