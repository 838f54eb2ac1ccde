#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/GetFilesThr.h"
#include "engine/RunContext.h"
#include "tests/FailingSystem.h"
#include "tests/RecordingWindow.h"
#include "tests/TestFiles.h"
#include "tests/WindowThread.h"

// Runs and steps of runs on this thread, reporting to a recording window on a window thread of
// its own, through the tests' system. The scratch folder holds the installation ("inst") and what
// the test server serves ("srv").
class WorkerFixture : public testing::Test {
 protected:
  WorkerFixture() {
    System.Reset();
    std::filesystem::create_directories(Dir / "inst");
    std::filesystem::create_directories(Dir / "srv");
    Settings.BaseUrl = TestServerUrl() + Dir.Name() + "/srv/";
  }

  // One whole run with the settings. The revision it stores becomes the settings' known one, as
  // the window remembers it for the next run.
  void Execute() {
    GFilesThread run(Window, WindowThread.HandOver(), System, Settings);
    Window.StoredRevision.reset();
    run.Execute();
    if (Window.StoredRevision) Settings.KnownRevision = *Window.StoredRevision;
  }

  // Paths with "/" between folders, for the test's own file access.
  std::string Installed(const std::string& path) { return Dir / ("inst/" + path); }
  std::string Served(const std::string& path) { return Dir / ("srv/" + path); }

  // Publishes content as the package of path (with "\" between folders); returns its list entry.
  std::string Publish(const std::string& path, const std::string& content) {
    std::string url = path;
    for (char& c : url)
      if (c == '\\') c = '/';
    std::filesystem::create_directories(std::filesystem::path(Served(url)).parent_path());
    const std::string package = Compress(content);
    WriteFileBytes(Served(url + ".bz2"), package);
    return path + "|" + Md5Hex(content) + "|" + std::to_string(package.size());
  }

  void Install(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(Installed(path)).parent_path());
    WriteFileBytes(Installed(path), content);
  }

  ScratchDir Dir;
  TestWindowThread WindowThread;
  RecordingWindow Window{WindowThread.Id()};
  FailingSystem& System = TestSystem();
  TRunSettings Settings;
  // Reports the steps driven on their own, hand-over by hand-over, as a run does.
  GFilesThread Reporter{Window, WindowThread.HandOver(), System, Settings};
  // What the steps driven on their own work with: the settings above, the installation folder.
  TRunContext Steps{Settings, System, Reporter, Dir / "inst" + "\\"};
  // The entries that the verification queues and the install pass installs.
  TStringList Pending;
  // The final status of the last install pass.
  std::string Status;
};
