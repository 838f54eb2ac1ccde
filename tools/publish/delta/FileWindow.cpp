/*
 * Gives access to any place of a file through one buffer, which At refills only when the wanted
 * bytes are not all in it. Start and Filled say which part of the file the buffer holds, and Fill
 * sets them only after a complete read.
 */
#include "tools/publish/delta/FileWindow.h"

#include <algorithm>

#include "platform/error.h"

TFileWindow::TFileWindow(const std::string& path, int32_t windowBytes, int32_t behindBytes)
    : Path(path),
      File(path, platform::FileMode::OpenReadDenyWrite),
      Bytes(windowBytes),
      Behind(behindBytes) {
  if (!File.IsOpen()) platform::RaiseLastError("Cannot open", path);
  FileSize = File.Seek(0, platform::SeekOrigin::End);
  if (FileSize < 0) platform::RaiseLastError("Cannot read", path);
}

const uint8_t* TFileWindow::At(int64_t position, int32_t count) {
  const int64_t wantedEnd = std::min(position + count, FileSize);
  // With 100 bytes kept behind, a miss at 1000 loads from 900, so a later step back to 900 needs
  // no read.
  if (position < Start || wantedEnd > Start + Filled) Fill(std::max<int64_t>(0, position - Behind));
  return Bytes.data() + (position - Start);
}

int32_t TFileWindow::Available(int64_t position) const {
  return static_cast<int32_t>(Start + Filled - position);
}

void TFileWindow::Fill(int64_t from) {
  if (File.Seek(from, platform::SeekOrigin::Begin) != from)
    platform::RaiseLastError("Cannot read", Path);
  const auto wanted =
      static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(Bytes.size()), FileSize - from));
  int32_t got = 0;
  // A read may return fewer bytes than asked for.
  while (got < wanted) {
    const int32_t step = File.Read(Bytes.data() + got, wanted - got);
    if (step < 0) platform::RaiseLastError("Cannot read", Path);
    if (step == 0) throw EInOutError("Cannot read \"" + Path + "\": it became shorter meanwhile");
    got += step;
  }
  Start = from;
  Filled = got;
}
