#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/GetFilesThr.h"
#include "tests/RecordingWindow.h"
#include "tests/TestFiles.h"
#include "tests/WindowThread.h"

// A worker on this thread reporting to a recording window on a window thread of its own. The
// scratch folder holds the installation ("inst") and what the test server serves ("srv").
class WorkerFixture : public testing::Test {
 protected:
  WorkerFixture() : Worker(Window, WindowThread.HandOver()) {
    std::filesystem::create_directories(Dir / "inst");
    std::filesystem::create_directories(Dir / "srv");
    Worker.BaseDir = Dir / "inst" + "\\";
    Worker.BaseUrl = TestServerUrl() + Dir.Name() + "/srv/";
    Worker.StartUpdateScript = [this](const std::string& path) { StartedScripts.push_back(path); };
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
  GFilesThread Worker;
  // The update scripts the worker started (none runs: a real one outlives the test).
  std::vector<std::string> StartedScripts;
};
