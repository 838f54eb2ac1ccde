#include "engine/DeltaPatch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/BZip2.h"
#include "engine/DeltaFormat.h"
#include "platform/error.h"

namespace {

constexpr int32_t kPiece = 1 << 20;
constexpr int32_t kDecodedPiece = 1 << 16;

[[noreturn]] void Damaged(const std::string& what) {
  throw EDeltaError("The delta is damaged: " + what + ".");
}

// A file opened through a system, read as a stream; a failed call raises EInOutError naming it.
class TCheckedFileStream : public TStream {
 public:
  TCheckedFileStream(platform::ISystem& system, const std::string& path) : Path(path) {
    File = system.Open(path, platform::FileMode::OpenReadDenyWrite);
    if (!File) platform::RaiseLastError("Cannot open", path, system.LastErrorIsAccessDenied());
  }

  int32_t Read(void* Buffer, int32_t Count) override {
    const int32_t got = File->Read(Buffer, Count);
    if (got < 0) platform::RaiseLastError("Cannot read", Path, false);
    return got;
  }
  int32_t Write(const void*, int32_t) override { throw EWriteError("Stream write error"); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    static constexpr platform::SeekOrigin kOrigin[] = {
        platform::SeekOrigin::Begin, platform::SeekOrigin::Current, platform::SeekOrigin::End};
    const int64_t position = File->Seek(Offset, kOrigin[Origin]);
    if (position < 0) platform::RaiseLastError("Cannot read", Path, false);
    return position;
  }

 private:
  std::string Path;
  std::unique_ptr<platform::ISystemFile> File;
};

// The bytes [Start, Start + Length) of Whole as a stream of their own. Reads seek Whole first, so
// that two extents of one stream can be read in turns.
class TExtentStream : public TStream {
 public:
  TExtentStream(TStream& whole, int64_t start, int64_t length)
      : Whole(whole), Start(start), Length(length) {}

  int32_t Read(void* Buffer, int32_t Count) override {
    const auto wanted = static_cast<int32_t>(std::min<int64_t>(Count, Length - Position));
    if (wanted <= 0) return 0;
    Whole.Seek(Start + Position, soBeginning);
    const int32_t got = Whole.Read(Buffer, wanted);
    Position += got;
    return got;
  }
  int32_t Write(const void*, int32_t) override { throw EWriteError("Stream write error"); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t from = Origin == soBeginning ? 0 : Origin == soCurrent ? Position : Length;
    Position = std::clamp<int64_t>(from + Offset, 0, Length);
    return Position;
  }

 private:
  TStream& Whole;
  int64_t Start;
  int64_t Length;
  int64_t Position = 0;
};

// One compressed stream of the delta, decompressed as it is read. Every failure of the
// decompressor, a stream that ends early and bytes after its end are a damaged delta.
class TDeltaStream {
 public:
  TDeltaStream(TStream& delta, int64_t start, int64_t length, const char* name)
      : Extent(delta, start, length),
        Decoder(std::make_unique<TBZDecompressionStream>(&Extent)),
        Buffer(kDecodedPiece),
        Name(name) {}

  uint8_t Byte() {
    if (Next == End) Refill();
    return static_cast<uint8_t>(Buffer[Next++]);
  }

  uint64_t Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 7 * delta::kMaxVarintBytes; shift += 7) {
      const uint8_t byte = Byte();
      if (shift == 63 && byte > 1) break;
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    Damaged(std::string("a number in the ") + Name + " stream is too long");
  }

  // Hands the next count bytes to take in pieces.
  template <typename Take>
  void Give(int64_t count, const Take& take) {
    while (count > 0) {
      if (Next == End) Refill();
      const auto piece = static_cast<int32_t>(std::min<int64_t>(count, End - Next));
      take(&Buffer[Next], piece);
      Next += piece;
      count -= piece;
    }
  }

  // Raises unless every byte of the stream has been read and the compressed stream fills its
  // extent exactly.
  void ExpectEnd() {
    if (Next != End || Decode(Buffer.data(), 1) != 0)
      Damaged(std::string("the ") + Name + " stream goes on after the new file is complete");
  }

 private:
  void Refill() {
    End = Decode(Buffer.data(), kDecodedPiece);
    Next = 0;
    if (End == 0) Damaged(std::string("the ") + Name + " stream ends before the new file does");
  }

  int32_t Decode(char* into, int32_t count) {
    try {
      return Decoder->Read(into, count);
    } catch (const EBZip2Error& e) {
      Damaged(std::string("the ") + Name + " stream cannot be decompressed (" + e.what() + ")");
    }
  }

  TExtentStream Extent;
  std::unique_ptr<TBZDecompressionStream> Decoder;  // it holds a large buffer
  std::vector<char> Buffer;
  int32_t Next = 0;
  int32_t End = 0;
  const char* Name;
};

uint32_t ReadUint32(const uint8_t* bytes) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

int64_t ReadInt64(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return static_cast<int64_t>(value);
}

struct TDeltaHeader {
  int64_t BaseSize;
  int64_t NewSize;
  int64_t OperationsLength;
  int64_t LiteralsLength;
};

// Reads the header and checks it against the delta's own size and the base's.
TDeltaHeader ReadHeader(TStream& delta, TStream& base) {
  uint8_t bytes[delta::kHeaderSize];
  delta.Seek(0, soBeginning);
  int32_t got = 0;
  for (int32_t step;
       got < delta::kHeaderSize && (step = delta.Read(bytes + got, delta::kHeaderSize - got)) > 0;)
    got += step;
  if (got < delta::kHeaderSize) Damaged("it is shorter than its header");
  if (std::memcmp(bytes, delta::kMagic, sizeof delta::kMagic) != 0) Damaged("it is not a delta");
  if (ReadUint32(bytes + 8) != delta::kVersion || ReadUint32(bytes + 12) != 0)
    Damaged("its version is not one this program reads");
  const TDeltaHeader header{ReadInt64(bytes + 16), ReadInt64(bytes + 24), ReadInt64(bytes + 32),
                            ReadInt64(bytes + 40)};
  const int64_t deltaSize = delta.GetSize();
  if (header.BaseSize < 0 || header.NewSize < 0 || header.OperationsLength < 0 ||
      header.LiteralsLength < 0 || header.OperationsLength > deltaSize ||
      header.LiteralsLength > deltaSize)
    Damaged("its header holds impossible sizes");
  const int64_t streamsEnd = delta::kHeaderSize + header.OperationsLength + header.LiteralsLength;
  if (streamsEnd > deltaSize) Damaged("it is cut short");
  if (streamsEnd < deltaSize) Damaged("bytes follow its streams");
  const int64_t baseSize = base.GetSize();
  if (baseSize != header.BaseSize)
    throw EDeltaError("The delta does not fit the file: it is made for a file of " +
                      std::to_string(header.BaseSize) + " bytes, the file has " +
                      std::to_string(baseSize) + ".");
  return header;
}

// The output: written in pieces, digested, reported.
class TPatchedOutput {
 public:
  TPatchedOutput(TStream& target, int64_t total, const TDeltaProgress& progress)
      : Target(target), Total(total), Progress(progress) {
    Buffer.reserve(kPiece);
  }

  void Append(const char* data, int32_t size) {
    while (size > 0) {
      const auto piece = std::min<int32_t>(size, kPiece - static_cast<int32_t>(Buffer.size()));
      Buffer.insert(Buffer.end(), data, data + piece);
      data += piece;
      size -= piece;
      if (Buffer.size() == static_cast<size_t>(kPiece)) Flush();
    }
  }

  void Flush() {
    if (Buffer.empty()) return;
    const auto size = static_cast<int32_t>(Buffer.size());
    if (Target.Write(Buffer.data(), size) != size)
      throw EInOutError("Cannot write the patched file");
    Digest.Update(Buffer.data(), Buffer.size());
    Done += size;
    Buffer.clear();
    if (Progress) Progress(Done, Total);
  }

  TMD5Digest Final() {
    Flush();
    return Digest.Final();
  }

 private:
  TStream& Target;
  int64_t Total;
  const TDeltaProgress& Progress;
  std::vector<char> Buffer;
  TMD5Context Digest;
  int64_t Done = 0;
};

int64_t Unzigzag(uint64_t value) {
  return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

// Copies length bytes of base from start to output. The base's size was checked: a short read
// means it changed meanwhile.
void CopyFromBase(TStream& base, int64_t start, int64_t length, std::vector<char>& buffer,
                  TPatchedOutput& output) {
  base.Seek(start, soBeginning);
  while (length > 0) {
    const auto piece = static_cast<int32_t>(std::min<int64_t>(length, kPiece));
    const int32_t got = base.Read(buffer.data(), piece);
    if (got <= 0) throw EDeltaError("The file being patched became shorter meanwhile.");
    output.Append(buffer.data(), got);
    length -= got;
  }
}

}  // namespace

// Checks the header against both files before it writes anything, then runs the operations in
// turn; every offset and length is checked against the header and the base before it is used, so
// that no delta makes it write more than the header's size of the new file.
TMD5Digest ApplyDelta(TStream& delta, TStream& base, TStream& target,
                      const TDeltaProgress& progress) {
  const TDeltaHeader header = ReadHeader(delta, base);
  TDeltaStream operations(delta, delta::kHeaderSize, header.OperationsLength, "operations");
  TDeltaStream literals(delta, delta::kHeaderSize + header.OperationsLength, header.LiteralsLength,
                        "literals");
  TPatchedOutput output(target, header.NewSize, progress);
  std::vector<char> buffer(kPiece);
  int64_t done = 0;
  int64_t copyEnd = 0;  // where the last copy ended in the base
  while (done < header.NewSize) {
    const uint64_t code = operations.Varint();
    const uint64_t length = code >> 1;
    if (length == 0) Damaged("an operation has no bytes");
    if (length > static_cast<uint64_t>(header.NewSize - done))
      Damaged("an operation goes past the end of the new file");
    const auto count = static_cast<int64_t>(length);
    if (code & 1) {
      literals.Give(count, [&](const char* data, int32_t size) { output.Append(data, size); });
    } else {
      const int64_t distance = Unzigzag(operations.Varint());
      if (distance < -copyEnd || distance > header.BaseSize - copyEnd)
        Damaged("a copy starts outside the base");
      const int64_t start = copyEnd + distance;
      if (count > header.BaseSize - start) Damaged("a copy goes past the end of the base");
      CopyFromBase(base, start, count, buffer, output);
      copyEnd = start + count;
    }
    done += count;
  }
  operations.ExpectEnd();
  literals.ExpectEnd();
  return output.Final();
}

TMD5Digest ApplyDelta(platform::ISystem& system, const std::string& deltaPath,
                      const std::string& basePath, TStream& target,
                      const TDeltaProgress& progress) {
  TCheckedFileStream delta(system, deltaPath);
  TCheckedFileStream base(system, basePath);
  return ApplyDelta(delta, base, target, progress);
}
