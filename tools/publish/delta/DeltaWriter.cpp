/*
 * Builds a delta file from copy and insert operations and the literal bytes that go with the
 * inserts. Literals are compressed at once into a second file beside the target, while operations
 * are packed as varints, gathered in Pending and compressed into memory. The header holds the
 * compressed length of both parts, which is known only when both compressors have ended. So
 * nothing goes to the target before Finish, which writes the header, the operations and then the
 * literals, and which must come after the last operation.
 */
#include "tools/publish/delta/DeltaWriter.h"

#include <algorithm>

#include "engine/BZip2.h"
#include "engine/DeltaFormat.h"
#include "platform/error.h"
#include "platform/system.h"

namespace {

// Also the limit for one call to bzip2 or to the file, whose counts are narrower than size_t;
// larger sizes go through in several rounds.
constexpr size_t kPiece = 1 << 20;
// Counted in bytes, not in operations.
constexpr size_t kPendingOperations = 1 << 16;

// Shifts make the result independent of the host's byte order: 0x0102 in 4 bytes gives 02 01 00
// 00.
void PutLittleEndian(uint8_t* at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteAll(platform::File& file, const std::string& path, const char* data, size_t size) {
  while (size > 0) {
    const auto piece = static_cast<int32_t>(std::min(size, kPiece));
    const int32_t done = file.Write(data, piece);
    // A short write is no error, and the loop goes on behind it; zero must count as one, or the
    // loop would never end.
    if (done <= 0) platform::RaiseLastError("Cannot write", path);
    data += done;
    size -= static_cast<size_t>(done);
  }
}

}  // namespace

TDeltaCompressor::TDeltaCompressor() : Output(kPiece) {
  // The zeroed Stream makes bzip2 use its default allocator. The numbers are the block size in
  // units of 100,000 bytes, no messages, and the default work factor.
  const int result = BZ2_bzCompressInit(&Stream, 9, 0, 0);
  if (result != BZ_OK)
    throw EBZip2Error("Cannot set up bzip2 compression: error " + std::to_string(result));
}

TDeltaCompressor::~TDeltaCompressor() { BZ2_bzCompressEnd(&Stream); }

void TDeltaCompressor::Feed(const uint8_t* data, size_t size, const TCompressedOutput& out) {
  while (size > 0) {
    const auto piece = static_cast<unsigned>(std::min(size, kPiece));
    Stream.next_in = reinterpret_cast<char*>(const_cast<uint8_t*>(data));  // only read
    Stream.avail_in = piece;
    // bzip2 can stop with input left over when the output buffer is full, so it gets the emptied
    // buffer again until the piece is used up. It also holds data back, so out may be called with
    // a count of 0.
    while (Stream.avail_in > 0) {
      Stream.next_out = Output.data();
      Stream.avail_out = static_cast<unsigned>(Output.size());
      const int result = BZ2_bzCompress(&Stream, BZ_RUN);
      if (result != BZ_RUN_OK)
        throw EBZip2Error("bzip2 compression failed: error " + std::to_string(result));
      out(Output.data(), Output.size() - Stream.avail_out);
    }
    data += piece;
    size -= piece;
  }
}

void TDeltaCompressor::Finish(const TCompressedOutput& out) {
  // BZ_FINISH_OK means that output is still waiting; only BZ_STREAM_END says that all of it has
  // been handed out.
  for (int result = BZ_FINISH_OK; result != BZ_STREAM_END;) {
    Stream.next_out = Output.data();
    Stream.avail_out = static_cast<unsigned>(Output.size());
    result = BZ2_bzCompress(&Stream, BZ_FINISH);
    if (result != BZ_FINISH_OK && result != BZ_STREAM_END)
      throw EBZip2Error("bzip2 compression failed: error " + std::to_string(result));
    out(Output.data(), Output.size() - Stream.avail_out);
  }
}

TDeltaWriter::TDeltaWriter(const std::string& path, int64_t baseSize, int64_t newSize)
    : Path(path),
      File(path, platform::FileMode::CreateExclusive),
      LiteralsPath(path + ".literals"),
      LiteralsFile(LiteralsPath, platform::FileMode::CreateExclusive),
      BaseSize(baseSize),
      NewSize(newSize) {
  if (!File.IsOpen()) platform::RaiseLastError("Cannot create", path);
  if (!LiteralsFile.IsOpen()) platform::RaiseLastError("Cannot create", LiteralsPath);
}

TDeltaWriter::~TDeltaWriter() {
  // Closed before it is removed, because some platforms refuse to remove an open file.
  LiteralsFile.Close();
  platform::RealSystem().RemoveFile(LiteralsPath);
}

void TDeltaWriter::Literals(const uint8_t* data, size_t size) {
  LiteralCompressor.Feed(data, size, [&](const char* bytes, size_t count) {
    WriteAll(LiteralsFile, LiteralsPath, bytes, count);
    // Counts compressed bytes, as the header needs them, not the size that came in.
    LiteralsLength += count;
  });
}

// The lowest bit tells an insert (1) from a copy (0), so an insert of 5 bytes is written as 11.
// The bytes themselves go through Literals.
void TDeltaWriter::Insert(int64_t length) { Varint(static_cast<uint64_t>(length) << 1 | 1); }

void TDeltaWriter::Copy(int64_t baseStart, int64_t length) {
  // Relative to the end of the previous copy, which keeps the number small when copies lie close
  // together: after 50 bytes from 100, a copy from 140 has the distance -10.
  const int64_t distance = baseStart - CopyEnd;
  Varint(static_cast<uint64_t>(length) << 1);
  // Moves the sign into the lowest bit, so that small negative distances stay short too: -10
  // becomes 19 and 10 becomes 20.
  Varint(static_cast<uint64_t>(distance) << 1 ^ static_cast<uint64_t>(distance >> 63));
  CopyEnd = baseStart + length;
}

void TDeltaWriter::Varint(uint64_t value) {
  // Seven bits a byte, the lowest first, with the top bit set while more follow: 300 becomes AC
  // 02.
  for (; value >= 0x80; value >>= 7) Pending.push_back(static_cast<uint8_t>(value | 0x80));
  Pending.push_back(static_cast<uint8_t>(value));
  if (Pending.size() >= kPendingOperations) FeedOperations();
}

void TDeltaWriter::FeedOperations() {
  OperationCompressor.Feed(Pending.data(), Pending.size(), [&](const char* bytes, size_t count) {
    Operations.append(bytes, count);
  });
  Pending.clear();
}

void TDeltaWriter::Finish() {
  // Must come before the operation compressor is finished, which takes no input after that.
  FeedOperations();
  LiteralCompressor.Finish([&](const char* bytes, size_t count) {
    WriteAll(LiteralsFile, LiteralsPath, bytes, count);
    LiteralsLength += count;
  });
  OperationCompressor.Finish(
      [&](const char* bytes, size_t count) { Operations.append(bytes, count); });
  // Zeroed, so that bytes between the fields, such as 12 to 15, have a fixed value.
  uint8_t header[delta::kHeaderSize] = {};
  std::copy(std::begin(delta::kMagic), std::end(delta::kMagic), header);
  PutLittleEndian(header + 8, delta::kVersion, 4);
  PutLittleEndian(header + 16, static_cast<uint64_t>(BaseSize), 8);
  PutLittleEndian(header + 24, static_cast<uint64_t>(NewSize), 8);
  PutLittleEndian(header + 32, Operations.size(), 8);
  PutLittleEndian(header + 40, LiteralsLength, 8);
  WriteAll(File, Path, reinterpret_cast<const char*>(header), sizeof header);
  WriteAll(File, Path, Operations.data(), Operations.size());
  AppendLiteralsFile();
  // Checked because a failed write may show only when the file is closed.
  if (!File.Close()) platform::RaiseLastError("Cannot write", Path);
}

void TDeltaWriter::AppendLiteralsFile() {
  // The writes left the position at the end of the file.
  if (LiteralsFile.Seek(0, platform::SeekOrigin::Begin) != 0)
    platform::RaiseLastError("Cannot read", LiteralsPath);
  std::vector<char> buffer(kPiece);
  for (int32_t got; (got = LiteralsFile.Read(buffer.data(), kPiece)) != 0;) {
    if (got < 0) platform::RaiseLastError("Cannot read", LiteralsPath);
    WriteAll(File, Path, buffer.data(), static_cast<size_t>(got));
  }
}
