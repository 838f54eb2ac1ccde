#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "tests/TestFiles.h"
#include "tools/publish/CommandLine.h"
#include "tools/publish/build/Publish.h"
#include "tools/publish/common/FileList.h"

// A release folder and a patch folder in a scratch folder of the served work folder.
class PublishTest : public testing::Test {
 protected:
  std::string Release() const { return Dir / "release"; }
  std::string Patch() const { return Dir / "patch"; }
  // URL of the patch folder on the loopback test server.
  std::string PatchUrl() const { return TestServerUrl() + Dir.Name() + "/patch/"; }

  // Writes bytes to the release file at path ("/" between folders), making its folders.
  void Put(const std::string& path, const std::string& bytes) const;
  // Options that publish the release into the patch folder, quietly, on two threads.
  BuildOptions Options() const;
  PublishSummary Build(const BuildOptions& options) const { return Publish(options, false); }
  // The published list, read from files.lst.bz2.
  FileList Published() const;

  ScratchDir Dir;
};

struct FileState {
  std::string Bytes;
  std::filesystem::file_time_type Modified;
};
// Every file below folder by its relative path ("/" between folders); empty if there is none.
std::map<std::string, FileState> Snapshot(const std::string& folder);
// Expects folder to hold exactly the files of before, each unchanged and untouched.
void ExpectUnchanged(const std::string& folder, const std::map<std::string, FileState>& before,
                     const std::string& what);

// The contents of a package, through the launcher's extraction stream.
std::string Extract(const std::string& packagePath);

struct ToolRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};
// Runs glintpost-publish with arguments (words for the shell) from the scratch folder dir, with
// the environment's assignments (words for the shell), capturing its output; it has no terminal.
ToolRun RunTool(const ScratchDir& dir, const std::string& arguments,
                const std::string& environment = "");
// The exit status of a shell command.
int Shell(const std::string& command);
