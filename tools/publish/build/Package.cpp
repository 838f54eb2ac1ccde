/*
 * Compresses a file or a byte string into one bzip2 stream. Input goes through Feed in pieces,
 * Step hands output to the callback as it appears, and Finish must come last because it drains
 * what the library still buffers. PackFile digests the same bytes it compresses, so digest and
 * package agree even if the file changes meanwhile.
 */
#include "tools/publish/build/Package.h"

#include <bzlib.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/BZip2.h"
#include "tools/publish/common/WholeFile.h"
#include "util/Exceptions.h"

namespace {

// Bounds the output buffer and each input piece: 2.5 MiB is fed as 1, 1 and 0.5 MiB, since
// avail_in may be narrower than size_t.
constexpr int32_t kPiece = 1 << 20;

// The library's compressor, fed in pieces; every piece of output goes to Out.
class TBZCompressor {
 public:
  TBZCompressor(int blockSize, const TPackageOutput& out) : Output(kPiece), Out(out) {
    const int result = BZ2_bzCompressInit(&Stream, blockSize, 0, 0);
    if (result != BZ_OK)
      throw EBZip2Error("Cannot set up bzip2 compression: error " + std::to_string(result));
  }
  ~TBZCompressor() { BZ2_bzCompressEnd(&Stream); }
  TBZCompressor(const TBZCompressor&) = delete;
  TBZCompressor& operator=(const TBZCompressor&) = delete;

  void Feed(const char* data, size_t size) {
    while (size > 0) {
      const auto piece = static_cast<unsigned>(std::min<size_t>(size, kPiece));
      Stream.next_in = const_cast<char*>(data);  // the library only reads it
      Stream.avail_in = piece;
      while (Stream.avail_in > 0) Step(BZ_RUN, BZ_RUN_OK);
      data += piece;
      size -= piece;
    }
  }

  void Finish() {
    // BZ_FINISH_OK means more output is pending, so the call repeats with an emptied buffer until
    // the stream ends.
    while (Step(BZ_FINISH, BZ_FINISH_OK) != BZ_STREAM_END) {
    }
  }

  uint64_t Written() const { return Total; }

 private:
  int Step(int action, int expected) {
    Stream.next_out = Output.data();
    Stream.avail_out = static_cast<unsigned>(Output.size());
    const int result = BZ2_bzCompress(&Stream, action);
    if (result != expected && result != BZ_STREAM_END)
      throw EBZip2Error("bzip2 compression failed: error " + std::to_string(result));
    // The whole buffer was offered, so the space used up is this call's output.
    const size_t produced = Output.size() - Stream.avail_out;
    if (produced > 0) Out(Output.data(), produced);
    Total += produced;
    return result;
  }

  bz_stream Stream{};
  std::vector<char> Output;
  // Held by reference: the callback must outlive the compressor.
  const TPackageOutput& Out;
  uint64_t Total = 0;
};

}  // namespace

PackedFile PackFile(const std::string& source, int blockSize, const TPackageOutput& out) {
  TBZCompressor compressor(blockSize, out);
  TMD5Context digest;
  ReadWhole(source, [&](const char* data, size_t size) {
    digest.Update(data, size);
    compressor.Feed(data, size);
  });
  compressor.Finish();
  return {digest.Final(), compressor.Written()};
}

std::string PackBytes(const std::string& bytes, int blockSize) {
  std::string package;
  const TPackageOutput out = [&](const char* data, size_t size) { package.append(data, size); };
  TBZCompressor compressor(blockSize, out);
  compressor.Feed(bytes.data(), bytes.size());
  compressor.Finish();
  return package;
}
