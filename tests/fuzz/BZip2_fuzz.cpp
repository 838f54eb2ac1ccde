// The decompression stream against libbz2. Input: a line of read sizes (decimal numbers, used in
// turn; 65536 when there are none), then the package.
//
// A package is one bzip2 stream and nothing else. The stream reads to the end of its source, so
// it fails on such a package by raising: damaged data, bytes after the end, or an end that never
// comes (cut short). The library's one-shot call stops at the end of the first stream, so for it
// a package is good when all of it decompresses and all of it but its last byte does not: the last
// byte holds bits of the stream's checksum. Both must agree, and on a good package give the same
// bytes.
//
// Before a failure the stream gives what the library's streaming decompression gives when it is
// fed the package in the stream's pieces and asked for the same reads: all of it when the package
// is cut short, and then the missing end; all but the read that failed otherwise.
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
// The pieces the stream reads its source in.
constexpr size_t kPiece = 65536;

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

// What a run of reads gave: the bytes in order, and the error that ended it (its message; empty
// when there was none).
struct Outcome {
  std::string Bytes;
  std::string Error;
};

// The library's streaming decompression of package, fed in pieces as the stream feeds it and
// asked for output in the read sizes given, until it ends, fails or wants input that is not there
// (the error then is the missing end, kEndMissing).
Outcome Library(const std::string& package, const std::vector<int32_t>& sizes) {
  static std::vector<char> buffer(kLargest);
  bz_stream library{};
  fuzz::Check(BZ2_bzDecompressInit(&library, 0, 0) == BZ_OK, "the library sets up");
  Outcome outcome;
  size_t fed = 0;
  for (size_t i = 0; outcome.Bytes.size() <= static_cast<size_t>(kLargest); ++i) {
    const int32_t count = sizes[i % sizes.size()];
    library.next_out = buffer.data();
    library.avail_out = static_cast<unsigned>(count);
    int result = BZ_OK;
    while (library.avail_out > 0 && result == BZ_OK) {
      if (library.avail_in == 0 && fed < package.size()) {
        const size_t piece = std::min(kPiece, package.size() - fed);
        library.next_in = const_cast<char*>(package.data() + fed);
        library.avail_in = static_cast<unsigned>(piece);
        fed += piece;
      }
      const unsigned room = library.avail_out;
      result = BZ2_bzDecompress(&library);
      if (result == BZ_OK && library.avail_in == 0 && fed == package.size() &&
          library.avail_out == room)
        result = BZ_UNEXPECTED_EOF;
    }
    const size_t got = static_cast<size_t>(count) - library.avail_out;
    if (result < 0) {
      outcome.Error = result == BZ_UNEXPECTED_EOF ? kEndMissing : "error " + std::to_string(result);
      // A read that fails gives nothing; one that found the end missing gives what it has first.
      if (result == BZ_UNEXPECTED_EOF) outcome.Bytes.append(buffer.data(), got);
      break;
    }
    outcome.Bytes.append(buffer.data(), got);
    if (result == BZ_STREAM_END) break;
  }
  BZ2_bzDecompressEnd(&library);
  return outcome;
}

// The stream's reads in the sizes given, until one gives nothing or raises.
Outcome Streamed(const std::string& package, const std::vector<int32_t>& sizes) {
  static std::vector<char> buffer(kLargest);
  TBytesStream source(package);
  const auto stream = std::make_unique<TBZDecompressionStream>(&source);
  Outcome outcome;
  try {
    for (size_t i = 0;; ++i) {
      const int32_t count = sizes[i % sizes.size()];
      const int32_t got = stream->Read(buffer.data(), count);
      fuzz::Check(got >= 0 && got <= count, "a read gives at most its count");
      if (got == 0) break;
      outcome.Bytes.append(buffer.data(), static_cast<size_t>(got));
      fuzz::Check(stream->GetPosition() == static_cast<int64_t>(outcome.Bytes.size()),
                  "the position is the number of bytes produced");
      fuzz::Check(outcome.Bytes.size() <= static_cast<size_t>(kLargest),
                  "the stream gives no more than the library");
    }
  } catch (const EBZip2Error& e) {
    outcome.Error = e.Message;
  }
  return outcome;
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> parts = fuzz::Parts(fuzz::Text(data, size), 2);
  const std::string& package = parts[1];
  std::string expected, shorter;
  const int result = OneShot(package, package.size(), expected);
  if (result == BZ_OUTBUFF_FULL) return 0;
  const bool good = result == BZ_OK && OneShot(package, package.size() - 1, shorter) != BZ_OK;

  const std::vector<int32_t> sizes = ReadSizes(parts[0]);
  const Outcome streamed = Streamed(package, sizes);
  fuzz::Check(streamed.Error.empty() == good, "the stream and the library disagree on the package");
  if (good)
    fuzz::Check(streamed.Bytes == expected, "the stream's contents differ from the library's");

  const Outcome library = Library(package, sizes);
  if (library.Error.empty()) {
    // The library reached the end: bytes after it make the stream fail part-way.
    fuzz::Check(StartsWith(library.Bytes, streamed.Bytes),
                "the stream gives other bytes than the library's streaming decompression");
  } else {
    fuzz::Check(streamed.Bytes == library.Bytes,
                "before a failure the stream gives other bytes than the library's streaming "
                "decompression");
    fuzz::Check(streamed.Error == library.Error, "the stream fails otherwise than the library");
  }
  return 0;
}
