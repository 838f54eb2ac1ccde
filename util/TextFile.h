#pragma once

#include <memory>
#include <string>

#include "platform/file.h"

// A text file read line by line. A line ends at LF or CR LF; a CR elsewhere is dropped and
// does not end the line; a byte 1Ah ends the file. Lines are returned untrimmed.
class TTextFile {
 public:
  explicit TTextFile(std::string path) : Path(std::move(path)) {}

  // (Re)opens the file at its beginning: read only, an existing file only, others may read it
  // but not write it. Raises EInOutError when it cannot be opened.
  void Reset();
  // False at the end of the file. Raises EInOutError when the file cannot be read.
  bool ReadLine(std::string& line);
  void Close() { Handle.Close(); }

 private:
  bool Fill();

  std::string Path;
  platform::File Handle;
  std::unique_ptr<char[]> Buffer;
  size_t Start = 0;
  size_t Length = 0;
  bool Ended = true;
};
