#pragma once

#include <bzlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/file.h"

// Where compressed bytes go, piece by piece.
using TCompressedOutput = std::function<void(const char* data, size_t size)>;

// A bzip2 compressor at the largest block size; every piece of output goes to a callback.
class TDeltaCompressor {
 public:
  TDeltaCompressor();
  ~TDeltaCompressor();
  TDeltaCompressor(const TDeltaCompressor&) = delete;
  TDeltaCompressor& operator=(const TDeltaCompressor&) = delete;

  // Raises EBZip2Error; what out raises.
  void Feed(const uint8_t* data, size_t size, const TCompressedOutput& out);
  void Finish(const TCompressedOutput& out);

 private:
  bz_stream Stream{};
  std::vector<char> Output;
};

// Writes a delta file as the format describes it. The literals are compressed as they come into
// a file beside it, the operations into memory; the delta is put together when it is complete.
class TDeltaWriter {
 public:
  // Raises EInOutError.
  TDeltaWriter(const std::string& path, int64_t baseSize, int64_t newSize);
  ~TDeltaWriter();
  TDeltaWriter(const TDeltaWriter&) = delete;
  TDeltaWriter& operator=(const TDeltaWriter&) = delete;

  void Literals(const uint8_t* data, size_t size);
  void Insert(int64_t length);
  void Copy(int64_t baseStart, int64_t length);
  // Completes and closes the file. Raises EInOutError.
  void Finish();

 private:
  void Varint(uint64_t value);
  void FeedOperations();
  void AppendLiteralsFile();

  std::string Path;
  platform::File File;
  std::string LiteralsPath;
  platform::File LiteralsFile;
  int64_t BaseSize;
  int64_t NewSize;
  TDeltaCompressor LiteralCompressor;
  TDeltaCompressor OperationCompressor;
  uint64_t LiteralsLength = 0;
  std::string Operations;        // compressed
  std::vector<uint8_t> Pending;  // operations not yet compressed
  int64_t CopyEnd = 0;
};
