/*
 * Claims a file in the system's temporary folder by trying random names until one can be created,
 * and deletes it in the destructor.
 */
#include "tools/publish/TemporaryFile.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "platform/codepage.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/files.h"
#include "util/Exceptions.h"

TTemporaryFile::TTemporaryFile() {
  std::error_code error;
  std::string folder;
  const std::filesystem::path systemFolder = std::filesystem::temp_directory_path(error);
  if (error || !platform::PathToText(systemFolder, folder))
    throw EInOutError("No folder for temporary files: " + error.message());
  std::random_device seed;
  std::mt19937 random(seed());
  // A name already taken costs one attempt; a folder that refuses new files fails all 100, and the
  // last error is reported.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path =
        folder + "/glintpost-publish-" + std::to_string(random() % 1000000000u) + ".tmp";
    // The File object lives only for this test, so the path is left closed for its user to open.
    if (platform::File(path, platform::FileMode::CreateNew).IsOpen()) {
      FilePath = path;
      return;
    }
  }
  throw EInOutError("Cannot create a temporary file in \"" + folder +
                    "\": " + platform::LastErrorMessage());
}

TTemporaryFile::~TTemporaryFile() { platform::RemoveFile(FilePath); }
