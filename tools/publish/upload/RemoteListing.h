#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <string>

// A file of the remote folder as rclone lists it.
struct RemoteFile {
  static constexpr uint64_t kUnknownSize = std::numeric_limits<uint64_t>::max();

  uint64_t Size = kUnknownSize;  // unknown where the remote cannot tell
  std::string Md5;               // lower-case hex; empty where the remote keeps none
};

// The files by their "/" paths below the folder, from the CSV that
// "rclone lsf -R --files-only --csv --format psh --hash MD5" writes: one record per file, the path
// quoted where it holds a quote, a comma or a line end. Raises EConvertError, naming the line, for
// anything else.
std::map<std::string, RemoteFile> ParseRemoteListing(const std::string& csv);
