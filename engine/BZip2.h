#pragma once

#include <bzlib.h>

#include <cstdint>

#include "util/Exceptions.h"
#include "util/Stream.h"

// Raised by the library's internal-error hook: "Compression Error %d".
class EBZip2Error : public Exception {
  using Exception::Exception;
};
// A decompression step failed: "error %d" with the library's result.
class EBZCompressionError : public EBZip2Error {
  using EBZip2Error::EBZip2Error;
};
// Setting the library up or shutting it down failed ("error %d"), or an operation that the
// stream does not support was asked for ("Invalid stream operation").
class EBZDecompressionError : public EBZip2Error {
  using EBZip2Error::EBZip2Error;
};

// The library's internal-error hook; raises EBZip2Error.
extern "C" void bz_internal_error(int errcode);

// Base of the bzip2 streams: the library's stream record and the compressed input, read from
// Source in pieces of InBuffer's size. The object holds its 64 KiB buffer: allocate it on the
// heap.
class TCustomBZip2Stream : public TStream {
 public:
  TNotifyEvent OnDecodeStep;

 protected:
  // Source is not owned; its current position becomes SourcePos.
  explicit TCustomBZip2Stream(TStream* source);
  // Fired after every library step.
  virtual void DoDecodeStep(TObject* Sender);

  TStream* Source;
  int64_t SourcePos;
  bz_stream StreamRec{};
  char InBuffer[65536];
};

// The message of the EBZCompressionError raised when Source ends before the compressed stream.
inline constexpr const char* kEndMissing = "the package ends before its bzip2 stream does";

// Read-only stream of the decompressed content of one bzip2 stream. Reading stops at the end of
// Source, not at the end of the compressed stream: bytes after it make the next step fail. A
// Source that ends before the compressed stream gives every byte of its complete blocks, then
// raises (kEndMissing).
class TBZDecompressionStream : public TCustomBZip2Stream {
 public:
  explicit TBZDecompressionStream(TStream* source);
  ~TBZDecompressionStream() override;

  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  // Supported: reading the position (0 from the current position), rewinding (0 from the
  // beginning) and moving forward by reading; anything else raises.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // True once the end of the compressed stream has been read.
  bool Ended() const { return StreamEnded; }

 private:
  void Setup();
  int64_t Produced() const;

  bool StreamEnded = false;
};

// Decompresses the bzip2 stream read from package into target, in reads of 65536 bytes, each
// written as soon as it is read; onStep is fired after every library step. Raises as the stream.
void DecompressInto(TStream& package, TStream& target, const TNotifyEvent& onStep);
