// The decompression stream against the library's one-shot decompression of the same bytes. Input:
// a line of read sizes (decimal numbers, used in turn; 65536 when there are none), then the
// package.
//
// A package is one bzip2 stream and nothing else. The stream reads to the end of its source, so
// it fails on such a package by raising (damaged data, bytes after the end) or by never reaching
// the stream's end (cut short). The one-shot call stops at the end of the first stream, so for
// it a package is good when all of it decompresses and all of it but its last byte does not:
// the last byte holds bits of the stream's checksum. Both must agree, and on a good package
// give the same bytes.
#include <bzlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/BZip2.h"
#include "tests/fuzz/FuzzSupport.h"
#include "util/Stream.h"

namespace {

// Larger contents are left alone: the one-shot call needs room for all of them at once.
constexpr int32_t kLargest = 1 << 18;

std::vector<int32_t> ReadSizes(const std::string& line) {
  std::vector<int32_t> sizes;
  int32_t number = -1;
  for (const char c : line + " ") {
    if (c >= '0' && c <= '9') {
      number = std::min(std::max(number, 0) * 10 + (c - '0'), kLargest);
    } else if (number >= 0) {
      sizes.push_back(std::max(number, 1));
      number = -1;
    }
  }
  if (sizes.empty()) sizes.push_back(65536);
  return sizes;
}

// The library's result for the first size bytes of package, the contents in out.
int OneShot(const std::string& package, size_t size, std::string& out) {
  static std::vector<char> room(kLargest);
  auto length = static_cast<unsigned>(room.size());
  const int result = BZ2_bzBuffToBuffDecompress(
      room.data(), &length, const_cast<char*>(package.data()), static_cast<unsigned>(size), 0, 0);
  if (result == BZ_OK) out.assign(room.data(), length);
  return result;
}

// The stream's contents read in the sizes given, in out; false when the package is no good.
bool Streamed(const std::string& package, const std::vector<int32_t>& sizes, std::string& out) {
  static std::vector<char> buffer(kLargest);
  TBytesStream source(package);
  const auto stream = std::make_unique<TBZDecompressionStream>(&source);
  try {
    for (size_t i = 0;; ++i) {
      const int32_t count = sizes[i % sizes.size()];
      const int32_t got = stream->Read(buffer.data(), count);
      fuzz::Check(got >= 0 && got <= count, "a read gives at most its count");
      if (got == 0) break;
      out.append(buffer.data(), static_cast<size_t>(got));
      fuzz::Check(stream->GetPosition() == static_cast<int64_t>(out.size()),
                  "the position is the number of bytes produced");
      fuzz::Check(out.size() <= static_cast<size_t>(kLargest),
                  "the stream gives no more than the library");
    }
  } catch (const EBZip2Error&) {
    return false;
  }
  return stream->Ended();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzz::Parts(fuzz::Text(data, size), 2);
  const std::string& package = parts[1];
  std::string expected, shorter;
  const int result = OneShot(package, package.size(), expected);
  if (result == BZ_OUTBUFF_FULL) return 0;
  const bool good = result == BZ_OK && OneShot(package, package.size() - 1, shorter) != BZ_OK;

  std::string contents;
  const bool streamed = Streamed(package, ReadSizes(parts[0]), contents);
  fuzz::Check(streamed == good, "the stream and the library disagree on the package");
  if (good) fuzz::Check(contents == expected, "the stream's contents differ from the library's");
  return 0;
}
