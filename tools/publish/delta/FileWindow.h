#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"

// A file read through a window of a fixed size that moves to where it is asked to read, keeping
// some bytes before that place for reads that step back.
class TFileWindow {
 public:
  // Raises EInOutError.
  TFileWindow(const std::string& path, int32_t windowBytes, int32_t behindBytes);

  int64_t Size() const { return FileSize; }
  // The bytes from position on, at least count of them (up to the end of the file); the pointer
  // holds until the next call. count is at most the window's size less the bytes kept behind.
  // Raises EInOutError.
  const uint8_t* At(int64_t position, int32_t count);
  // How many bytes from position on are in the window after At(position, ...).
  int32_t Available(int64_t position) const;

 private:
  void Fill(int64_t from);

  std::string Path;
  platform::File File;
  int64_t FileSize = 0;
  std::vector<uint8_t> Bytes;
  int32_t Behind;
  int64_t Start = 0;  // file offset of Bytes[0]
  int32_t Filled = 0;
};
