#pragma once

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/TestFiles.h"
#include "tests/WorkerFixture.h"

// The worker's installation is the current folder while the test runs, as during a run.
class RunTest : public WorkerFixture {
 protected:
  RunTest() : Previous(std::filesystem::current_path()) {
    std::filesystem::current_path(Dir / "inst");
    Steps.BaseDir = platform::CurrentFolder() + "\\";
  }
  ~RunTest() override { std::filesystem::current_path(Previous); }

  // Publishes the list; returns the size of its package.
  std::string PublishList(const std::string& text) {
    const std::string package = Compress(text);
    WriteFileBytes(Served("files.lst.bz2"), package);
    return std::to_string(package.size());
  }

  std::filesystem::path Previous;
};
