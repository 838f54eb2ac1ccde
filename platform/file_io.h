#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/error.h"

namespace platform {

// The bytes that read(into, count) gives, piece after piece, until it gives 0 or they are more
// than limit: up to limit + 1 of them, so that more than limit tell a source too large. read
// returns how many bytes it put at into, at most count, and raises its own failures.
template <class Read>
std::string ReadUpTo(size_t limit, Read&& read) {
  constexpr size_t kPiece = 65536;
  std::string bytes;
  for (;;) {
    const size_t used = bytes.size();
    const size_t room = limit - used;
    const size_t piece = room < kPiece ? room + 1 : kPiece;
    bytes.resize(used + piece);
    const size_t got = read(bytes.data() + used, piece);
    bytes.resize(used + got);
    if (got == 0 || bytes.size() > limit) return bytes;
  }
}

// The bytes of file at path (a File, or a file with its Read) from its position on, as
// ReadUpTo(limit, read) gives them. Raises the system's error (RaiseLastError).
template <class AnyFile>
std::string ReadUpTo(AnyFile& file, const std::string& path, size_t limit) {
  return ReadUpTo(limit, [&](char* into, size_t count) {
    const int32_t got = file.Read(into, static_cast<int32_t>(count));
    if (got < 0) RaiseLastError("Cannot read", path);
    return static_cast<size_t>(got);
  });
}

// Writes all of data to file at path (a File, or a file with its Write), in pieces of at most
// 1 MiB: a call takes a 32-bit count, and may write less. Raises the system's error.
template <class AnyFile>
void WriteAll(AnyFile& file, const std::string& path, const void* data, size_t size) {
  const char* from = static_cast<const char*>(data);
  while (size > 0) {
    const auto piece = static_cast<int32_t>(std::min<size_t>(size, size_t{1} << 20));
    const int32_t written = file.Write(from, piece);
    if (written <= 0) RaiseLastError("Cannot write", path);
    from += written;
    size -= static_cast<size_t>(written);
  }
}

}  // namespace platform
