/*
 * Creates files that must not exist yet and raises an error when writing to them fails.
 * TTemporaryFile takes a random name in the system's folder and removes its file at the end of its
 * life. TNewFile takes a fixed name beside its target and itself neither moves the file there nor
 * removes it; Complete needs the file still open, so it comes before Close.
 */
#include "tools/publish/common/TemporaryFile.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "util/Exceptions.h"

namespace {

// Every package ends in ".bz2" and the list is "files.lst": nothing listed can take such a name.
const char kTemporarySuffix[] = ".publish-tmp";

}  // namespace

TTemporaryFile::TTemporaryFile() {
  std::error_code error;
  std::string folder;
  const std::filesystem::path systemFolder = std::filesystem::temp_directory_path(error);
  if (error || !platform::PathToText(systemFolder, folder))
    throw EInOutError("No folder for temporary files: " + error.message());
  std::random_device seed;
  std::mt19937 random(seed());
  // A failed creation, as for a name already taken, leads to another random number; after 100 the
  // last error is raised.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        folder + "/glintpost-publish-" + std::to_string(random() % 1000000000u) + ".tmp";
    Out = platform::File(path, platform::FileMode::CreateNew);
    if (Out.IsOpen()) {
      FilePath = path;
      return;
    }
  }
  platform::RaiseLastError("Cannot create a temporary file in", folder);
}

TTemporaryFile::~TTemporaryFile() {
  // Closed first, since some systems refuse to remove an open file.
  Out.Close();
  platform::RemoveFile(FilePath);
}

void TTemporaryFile::Write(const char* data, size_t size) {
  platform::WriteAll(Out, FilePath, data, size);
}

void TTemporaryFile::Close() {
  if (!Out.Close()) platform::RaiseLastError("Cannot write", FilePath);
}

TNewFile::TNewFile(const std::string& target)
    : TargetPath(target), TemporaryPath(target + kTemporarySuffix) {
  platform::RemoveFile(TemporaryPath);  // a name, never where a link leads
  Out = platform::File(TemporaryPath, platform::FileMode::CreateNew);
  // Taken from the open file, not by its name, which could lead to another file by then.
  if (!Out.IsOpen() || !Out.Identify(Identity))
    platform::RaiseLastError("Cannot create", TemporaryPath);
}

void TNewFile::Write(const char* data, size_t size) {
  platform::WriteAll(Out, TemporaryPath, data, size);
}

void TNewFile::Complete() {
  if (!Out.Flush()) platform::RaiseLastError("Cannot write", TemporaryPath);
}

void TNewFile::Close() {
  if (!Out.Close()) platform::RaiseLastError("Cannot write", TemporaryPath);
}

bool TNewFile::IsAt(const std::string& path) const {
  platform::FileIdentity found;
  // A path that cannot be identified counts as not this file.
  return platform::IdentifyFile(path, found) && found == Identity;
}
