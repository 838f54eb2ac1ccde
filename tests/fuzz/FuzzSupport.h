#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/Exceptions.h"
#include "util/Stream.h"

// What the fuzz targets share: the input as text, its parts, a stream over it and the check that
// turns a wrong result into a finding.
namespace fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The text cut at its first count - 1 line feeds; the last part holds the rest, line feeds and
// all. Missing parts are empty.
inline std::vector<std::string> Parts(const std::string& text, size_t count) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (parts.size() + 1 < count) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  parts.push_back(start < text.size() ? text.substr(start) : std::string());
  parts.resize(count);
  return parts;
}

// A finding: says what went wrong and aborts, so that libFuzzer keeps the input.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Bytes held in memory, read as a stream; every read gives all it is asked for, up to the end.
class TInputStream : public TStream {
 public:
  explicit TInputStream(const std::string& bytes) : Bytes(bytes) {}

  int32_t Read(void* Buffer, int32_t Count) override {
    const size_t left = Bytes.size() - static_cast<size_t>(Position);
    const size_t n = std::min(static_cast<size_t>(Count), left);
    std::copy_n(Bytes.data() + Position, n, static_cast<char*>(Buffer));
    Position += static_cast<int64_t>(n);
    return static_cast<int32_t>(n);
  }
  int32_t Write(const void*, int32_t) override { throw EWriteError("The stream is read-only"); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const auto size = static_cast<int64_t>(Bytes.size());
    const int64_t base = Origin == soBeginning ? 0 : Origin == soCurrent ? Position : size;
    Position = std::clamp<int64_t>(base + Offset, 0, size);
    return Position;
  }

 private:
  const std::string& Bytes;
  int64_t Position = 0;
};

}  // namespace fuzz
