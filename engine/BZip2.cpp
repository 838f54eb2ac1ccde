/*
 * Decompresses bzip2 data pulled from another stream. Compressed bytes go from Source into
 * InBuffer, and the library turns them into output written straight into the caller's buffer.
 * StreamRec carries the decoder's state from one Read to the next, so calls continue where the
 * last one stopped. Seeking is built on that: a rewind restarts the decoder, and a forward move
 * reads and discards.
 */
#include "engine/BZip2.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

void* Allocate(void*, int items, int size) {
  // Both factors are widened before multiplying, so the product is not formed in int.
  return ::operator new(static_cast<size_t>(items) * static_cast<size_t>(size));
}

void Release(void*, void* block) { ::operator delete(block); }

const char* const kInvalidOperation = "Invalid stream operation";

std::string ErrorText(int result) { return "error " + std::to_string(result); }

}  // namespace

// The library calls this on an internal inconsistency when it is built to let the program
// handle those (the Windows builds' libbz2 is); elsewhere the library handles them itself.
extern "C" void bz_internal_error(int errcode) {
  throw EBZip2Error("Compression Error " + std::to_string(errcode));
}

TCustomBZip2Stream::TCustomBZip2Stream(TStream* source)
    : Source(source), SourcePos(source->GetPosition()) {
  StreamRec.bzalloc = Allocate;
  StreamRec.bzfree = Release;
  StreamRec.opaque = nullptr;
}

void TCustomBZip2Stream::DoDecodeStep(TObject* Sender) {
  // An empty handler is skipped, which is why DecompressInto may be given nullptr.
  if (OnDecodeStep) OnDecodeStep(Sender);
}

TBZDecompressionStream::TBZDecompressionStream(TStream* source) : TCustomBZip2Stream(source) {
  Setup();
}

TBZDecompressionStream::~TBZDecompressionStream() { BZ2_bzDecompressEnd(&StreamRec); }

void TBZDecompressionStream::Setup() {
  // With no input pending, the next Read fetches from Source; after a rewind this also drops bytes
  // buffered from the old position.
  StreamRec.next_in = InBuffer;
  StreamRec.avail_in = 0;
  StreamEnded = false;
  const int result = BZ2_bzDecompressInit(&StreamRec, 0, 0);
  if (result < 0) throw EBZDecompressionError(ErrorText(result));
}

int64_t TBZDecompressionStream::Produced() const {
  // The library counts output in two 32-bit halves: high 1 and low 5 give 4294967301.
  return static_cast<int64_t>((static_cast<uint64_t>(StreamRec.total_out_hi32) << 32) |
                              StreamRec.total_out_lo32);
}

int32_t TBZDecompressionStream::Read(void* Buffer, int32_t Count) {
  StreamRec.next_out = static_cast<char*>(Buffer);
  StreamRec.avail_out = static_cast<unsigned>(Count);
  // Source may have been moved by other code between reads, so reading resumes where the last
  // fetch ended.
  if (Source->GetPosition() != SourcePos) Source->Seek(SourcePos, soBeginning);
  // avail_out counts down as the library writes: Count 65536 with 536 left means 65000 bytes
  // produced.
  const auto produced = [&] { return Count - static_cast<int32_t>(StreamRec.avail_out); };
  while (static_cast<int32_t>(StreamRec.avail_out) > 0) {
    bool drained = false;  // Source has nothing more
    if (StreamRec.avail_in == 0) {
      const int32_t got = Source->Read(InBuffer, sizeof InBuffer);
      if (got == 0 && StreamEnded) return produced();
      drained = got == 0;
      StreamRec.next_in = InBuffer;
      StreamRec.avail_in = static_cast<unsigned>(got);
      if (!drained) SourcePos = Source->GetPosition();
    }
    // Without input too: the library may still hold output of the last complete block.
    const unsigned room = StreamRec.avail_out;
    const int result = BZ2_bzDecompress(&StreamRec);
    if (result < 0) throw EBZCompressionError(ErrorText(result));
    if (result == BZ_STREAM_END) StreamEnded = true;
    DoDecodeStep(this);
    // No input, no end marker and no new output in this step means that further steps would loop
    // forever.
    if (drained && !StreamEnded && StreamRec.avail_out == room) {
      // Every complete block is out and the end of the stream is missing: said once nothing
      // more can be given.
      if (produced() > 0) return produced();
      throw EBZCompressionError(kEndMissing);
    }
  }
  return Count;
}

int32_t TBZDecompressionStream::Write(const void*, int32_t) {
  throw EBZDecompressionError(kInvalidOperation);
}

int64_t TBZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soBeginning) {
    const int result = BZ2_bzDecompressEnd(&StreamRec);
    if (result < 0) throw EBZDecompressionError(ErrorText(result));
    Setup();
    Source->Seek(0, soBeginning);
    SourcePos = 0;
    return 0;
  }
  const bool forward = Origin == soCurrent && Offset >= 0;
  const bool beyond = Origin == soBeginning && Offset > Produced();
  if (!forward && !beyond) throw EBZDecompressionError(kInvalidOperation);
  // With 1000 bytes produced, seeking to 21000 leaves 20000 to discard, in reads of 8192, 8192 and
  // 3616.
  int64_t distance = forward ? Offset : Offset - Produced();
  char discard[8192];
  while (distance > 0) {
    const auto piece = static_cast<int32_t>(std::min<int64_t>(distance, sizeof discard));
    const int32_t got = Read(discard, piece);
    // The content ended early, so the returned position is short of the one asked for.
    if (got == 0) break;
    distance -= got;
  }
  return Produced();
}

void DecompressInto(TStream& package, TStream& target, const TNotifyEvent& onStep) {
  constexpr int32_t kRead = 65536;
  auto stream = std::make_unique<TBZDecompressionStream>(&package);
  stream->OnDecodeStep = onStep;
  std::vector<char> buffer(kRead);
  // Read returns less than kRead only when the data runs out. If a later read raises, the pieces
  // already written stay in target.
  for (int32_t got; (got = stream->Read(buffer.data(), kRead)) > 0;)
    target.WriteBuffer(buffer.data(), got);
}
