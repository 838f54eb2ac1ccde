#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/md5.h"

struct PackedFile {
  TMD5Digest Digest;  // of the file's contents, as read for the package
  uint64_t PackageSize = 0;
};

// Where a package goes, piece by piece.
using TPackageOutput = std::function<void(const char* data, size_t size)>;

// Compresses the file at source into one bzip2 stream with blocks of blockSize (1 to 9) times
// 100 kB, handed to out. Raises EInOutError naming a file that cannot be read, and what out
// raises.
PackedFile PackFile(const std::string& source, int blockSize, const TPackageOutput& out);
// The package of bytes, as PackFile makes it, in memory.
std::string PackBytes(const std::string& bytes, int blockSize);
