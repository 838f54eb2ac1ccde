/*
 * Reads a file in blocks of up to 65536 bytes and cuts them into lines. Reset must come first;
 * ReadLine then consumes the bytes from Start to Length and calls Fill for the next block once
 * they are used up. Ended stops further reads.
 */
#include "util/TextFile.h"

#include <algorithm>
#include <cstring>

#include "platform/error.h"

namespace {
constexpr size_t kBufferSize = 65536;
constexpr char kEndOfFile = '\x1a';
}  // namespace

void TTextFile::Reset() {
  Handle.reset();  // never two handles on the file
  Handle = System.Open(Path, platform::FileMode::OpenReadDenyWrite);
  if (!Handle) platform::RaiseLastError("Cannot open", Path);
  if (!Buffer) Buffer = std::make_unique<char[]>(kBufferSize);
  Start = Length = 0;
  Ended = false;
}

bool TTextFile::Fill() {
  if (Ended) return false;
  const int32_t got = Handle->Read(Buffer.get(), static_cast<int32_t>(kBufferSize));
  if (got < 0) platform::RaiseLastError("Cannot read", Path);
  Start = 0;
  Length = static_cast<size_t>(got);
  // Nothing after an end-of-file byte is ever read.
  if (const void* eof = std::memchr(Buffer.get(), kEndOfFile, Length)) {
    // Shortening Length hides the 1Ah and what follows it; the bytes before it are still
    // delivered.
    Length = static_cast<size_t>(static_cast<const char*>(eof) - Buffer.get());
    Ended = true;
  }
  if (got == 0) Ended = true;
  return Length > 0;
}

bool TTextFile::ReadLine(std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    // A last line without LF still counts: "a", LF, "b" gives "a", then "b", then false.
    if (Start == Length && !Fill()) return any;
    any = true;
    const char* begin = Buffer.get() + Start;
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', Length - Start));
    const char* end = lf ? lf : Buffer.get() + Length;
    const size_t from = line.size();
    line.append(begin, end);
    // A line may span blocks, so only the part just appended is searched for CR.
    if (line.find('\r', from) != std::string::npos)
      line.erase(std::remove(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), '\r'),
                 line.end());
    Start = static_cast<size_t>(end - Buffer.get());
    if (lf) {
      ++Start;
      return true;
    }
  }
}
