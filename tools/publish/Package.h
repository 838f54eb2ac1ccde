#pragma once

#include <cstdint>
#include <string>

#include "engine/md5.h"

struct PackedFile {
  TMD5Digest Digest;  // of the file's contents, as read for the package
  uint64_t PackageSize = 0;
};

// Compresses the file at source into a new file at target: one bzip2 stream with blocks of
// blockSize (1 to 9) times 100 kB. Raises EInOutError naming a file that cannot be read or
// written.
PackedFile WritePackage(const std::string& source, const std::string& target, int blockSize);
