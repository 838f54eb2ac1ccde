/*
 * Holds the helpers that the publish tests share: they fill a release folder, run a publish as a
 * library call or as a separate program, and read back what it left. Snapshot and ExpectUnchanged
 * work as a pair, one taken before an action and the other checking after it. Several helpers
 * contain gtest expectations, so calling them also tests something.
 */
#include "tests/publish/PublishFixture.h"

#include <sys/wait.h>

#include <cstdlib>
#include <vector>

#include "engine/BZip2.h"
#include "tools/publish/common/ListReading.h"

namespace fs = std::filesystem;

// The folders come first, because opening a file for writing does not create them.
void PublishTest::Put(const std::string& path, const std::string& bytes) const {
  const fs::path file = fs::path(Release()) / path;
  fs::create_directories(file.parent_path());
  WriteFileBytes(file.string(), bytes);
}

BuildOptions PublishTest::Options() const {
  BuildOptions options;
  options.ReleaseDir = Release();
  options.PatchDir = Patch();
  options.Jobs = 2;
  options.Quiet = true;
  return options;
}

FileList PublishTest::Published() const {
  TFileStream package(Patch() + "/files.lst.bz2", platform::FileMode::OpenReadDenyWrite);
  std::vector<std::string> problems;
  FileList list = ReadListPackage(package, problems);
  // Any test that reads the list this way also fails if the list has a line its reader complains
  // about.
  EXPECT_EQ(problems, std::vector<std::string>{});
  return list;
}

std::map<std::string, FileState> Snapshot(const std::string& folder) {
  std::map<std::string, FileState> files;
  // A folder that does not exist gives an empty map, the same as one without files.
  if (!fs::exists(folder)) return files;
  for (const std::string& name : FilesIn(folder))
    files[name] = {ReadFileBytes(folder + "/" + name), fs::last_write_time(folder + "/" + name)};
  return files;
}

void ExpectUnchanged(const std::string& folder, const std::map<std::string, FileState>& before,
                     const std::string& what) {
  const auto after = Snapshot(folder);
  // Equal counts, together with every old name being found below, leave no room for an additional
  // file. The time is compared too, which catches a file rewritten with the same bytes.
  EXPECT_EQ(after.size(), before.size()) << what;
  for (const auto& [name, state] : before)
    EXPECT_TRUE(after.count(name) && after.at(name).Bytes == state.Bytes &&
                after.at(name).Modified == state.Modified)
        << what << ": " << name;
}

std::string Extract(const std::string& packagePath) {
  TFileStream package(packagePath, platform::FileMode::OpenReadDenyWrite);
  TBZDecompressionStream stream(&package);
  std::string contents;
  std::vector<char> buffer(65536);
  for (int32_t got; (got = stream.Read(buffer.data(), 65536)) > 0;)
    contents.append(buffer.data(), got);
  // The loop also stops when a read yields nothing, so this check tells a complete stream from one
  // cut short.
  EXPECT_TRUE(stream.Ended()) << packagePath;
  return contents;
}

// The arguments go into the command unquoted, so callers quote paths themselves. setsid -w waits
// for the tool and passes on its exit status, and the environment's assignments stand before
// setsid, from which the tool inherits them.
ToolRun RunTool(const ScratchDir& dir, const std::string& arguments,
                const std::string& environment) {
  const std::string out = dir / "tool.out", err = dir / "tool.err";
  // In a session of its own, so that it has no terminal to ask a password on either.
  const std::string command = "cd '" + (dir / "") + "' && " + environment + " setsid -w '" +
                              FolderFromEnvironment("GLINTPOST_PUBLISH") + "' " + arguments +
                              " </dev/null >'" + out + "' 2>'" + err + "'";
  ToolRun run;
  run.Status = Shell(command);
  run.Out = ReadFileBytes(out);
  run.Err = ReadFileBytes(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

int Shell(const std::string& command) {
  // std::system returns a wait status, not an exit code: on Linux, exit 2 arrives as 512. A shell
  // that did not exit normally, or could not be started, gives -1.
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
