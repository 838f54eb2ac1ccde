#pragma once

#include <memory>
#include <string>

#include "platform/system.h"

// A text file read line by line, through a system (the real one when none is given). A line ends at
// LF or CR LF; a CR elsewhere is dropped and does not end the line; a byte 1Ah ends the file. Lines
// are returned untrimmed.
class TTextFile {
 public:
  explicit TTextFile(std::string path) : TTextFile(platform::RealSystem(), std::move(path)) {}
  TTextFile(platform::ISystem& system, std::string path) : System(system), Path(std::move(path)) {}

  // (Re)opens the file at its beginning: read only, an existing file only, others may read it
  // but not write it. Raises EInOutError when it cannot be opened.
  void Reset();
  // False at the end of the file. Raises EInOutError when the file cannot be read.
  bool ReadLine(std::string& line);
  void Close() { Handle.reset(); }

 private:
  bool Fill();

  platform::ISystem& System;
  std::string Path;
  std::unique_ptr<platform::ISystemFile> Handle;
  std::unique_ptr<char[]> Buffer;
  size_t Start = 0;
  size_t Length = 0;
  bool Ended = true;
};
