#include "tools/publish/TemporaryFile.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/files.h"
#include "util/Exceptions.h"

namespace {

// Every package ends in ".bz2" and the list is "files.lst": nothing listed can take such a name.
const char kTemporarySuffix[] = ".publish-tmp";

void WriteAll(platform::File& out, const std::string& path, const char* data, size_t size) {
  while (size > 0) {
    const auto piece = static_cast<int32_t>(std::min<size_t>(size, 1 << 20));
    const int32_t written = out.Write(data, piece);
    if (written <= 0)
      throw EInOutError("Cannot write \"" + path + "\": " + platform::LastErrorMessage());
    data += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace

TTemporaryFile::TTemporaryFile() {
  std::error_code error;
  std::string folder;
  const std::filesystem::path systemFolder = std::filesystem::temp_directory_path(error);
  if (error || !platform::PathToText(systemFolder, folder))
    throw EInOutError("No folder for temporary files: " + error.message());
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        folder + "/glintpost-publish-" + std::to_string(random() % 1000000000u) + ".tmp";
    Out = platform::File(path, platform::FileMode::CreateNew);
    if (Out.IsOpen()) {
      FilePath = path;
      return;
    }
  }
  throw EInOutError("Cannot create a temporary file in \"" + folder +
                    "\": " + platform::LastErrorMessage());
}

TTemporaryFile::~TTemporaryFile() {
  Out.Close();
  platform::RemoveFile(FilePath);
}

void TTemporaryFile::Write(const char* data, size_t size) { WriteAll(Out, FilePath, data, size); }

void TTemporaryFile::Close() {
  if (!Out.Close())
    throw EInOutError("Cannot write \"" + FilePath + "\": " + platform::LastErrorMessage());
}

TNewFile::TNewFile(const std::string& target)
    : TargetPath(target), TemporaryPath(target + kTemporarySuffix) {
  platform::RemoveFile(TemporaryPath);  // a name, never where a link leads
  Out = platform::File(TemporaryPath, platform::FileMode::CreateNew);
  if (!Out.IsOpen() || !Out.Identify(Identity))
    throw EInOutError("Cannot create \"" + TemporaryPath + "\": " + platform::LastErrorMessage());
}

void TNewFile::Write(const char* data, size_t size) { WriteAll(Out, TemporaryPath, data, size); }

void TNewFile::Complete() {
  if (!Out.Flush())
    throw EInOutError("Cannot write \"" + TemporaryPath + "\": " + platform::LastErrorMessage());
}

void TNewFile::Close() {
  if (!Out.Close())
    throw EInOutError("Cannot write \"" + TemporaryPath + "\": " + platform::LastErrorMessage());
}

bool TNewFile::IsAt(const std::string& path) const {
  platform::FileIdentity found;
  return platform::IdentifyFile(path, found) && found == Identity;
}
