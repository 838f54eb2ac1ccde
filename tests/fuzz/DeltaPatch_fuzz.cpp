// The delta patcher, and the maker against it. The first byte picks what the rest is:
//   0: a base (its length in two bytes, then its bytes) and a delta as it is;
//   1: a base, the new file's size in the header (eight bytes), the operations stream's length in
//      two bytes, then the operations and the literals, both uncompressed: the target compresses
//      them and writes the header, so that changes reach the operations past bzip2's checksums;
//   2: a base and a new file: the maker's delta must turn the one into the other.
// A delta is either applied, giving exactly the header's size of output with the digest the
// patcher returns, or refused with EDeltaError; anything else that comes out is a finding.
#include <bzlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/DeltaFormat.h"
#include "engine/DeltaPatch.h"
#include "engine/md5.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/publish/delta/DeltaMaker.h"
#include "util/Stream.h"

namespace {

// More output than this is not kept: the header may ask for any size.
constexpr size_t kMostOutput = 16 << 20;

struct TOutputTooLarge {};

// Output kept in memory, up to kMostOutput bytes.
class TStringSink : public TStream {
 public:
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Bytes.size() + static_cast<size_t>(Count) > kMostOutput) throw TOutputTooLarge();
    Bytes.append(static_cast<const char*>(Buffer), static_cast<size_t>(Count));
    return Count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(Bytes.size()); }

  std::string Bytes;
};

// Takes count bytes from the front of input (fewer when it is shorter).
std::string Take(std::string& input, size_t count) {
  const std::string taken = input.substr(0, count);
  input.erase(0, taken.size());
  return taken;
}

uint64_t Number(std::string& input, size_t bytes) {
  const std::string taken = Take(input, bytes);
  uint64_t value = 0;
  for (size_t i = taken.size(); i-- > 0;) value = value << 8 | static_cast<uint8_t>(taken[i]);
  return value;
}

std::string Compressed(const std::string& bytes) {
  std::vector<char> out(bytes.size() + bytes.size() / 100 + 600);
  auto length = static_cast<unsigned>(out.size());
  const int result = BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(bytes.data()),
                                              static_cast<unsigned>(bytes.size()), 1, 0, 0);
  fuzz::Check(result == BZ_OK, "the library compresses");
  return std::string(out.data(), length);
}

std::string Header(int64_t baseSize, uint64_t newSize, size_t operations, size_t literals) {
  std::string header(delta::kMagic, sizeof delta::kMagic);
  const auto put = [&](uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header += static_cast<char>(value >> (8 * i));
  };
  put(delta::kVersion, 4);
  put(0, 4);
  put(static_cast<uint64_t>(baseSize), 8);
  put(newSize, 8);
  put(operations, 8);
  put(literals, 8);
  return header;
}

// The new file's size that the header gives; 0 when the delta is shorter than its header.
uint64_t HeaderNewSize(const std::string& delta) {
  if (delta.size() < static_cast<size_t>(delta::kHeaderSize)) return 0;
  std::string field = delta.substr(24, 8);
  return Number(field, 8);
}

// Applies delta to base and checks what came of it.
void Apply(const std::string& delta, const std::string& base) {
  TBytesStream deltaStream(delta);
  TBytesStream baseStream(base);
  TStringSink output;
  int64_t reported = 0;
  try {
    const TMD5Digest digest =
        ApplyDelta(deltaStream, baseStream, output, [&](int64_t done, int64_t total) {
          fuzz::Check(done > reported && done <= total, "progress moves forward within the total");
          reported = done;
        });
    fuzz::Check(output.Bytes.size() == HeaderNewSize(delta), "the output has the header's size");
    TMD5Context context;
    context.Update(output.Bytes.data(), output.Bytes.size());
    fuzz::Check(context.Final() == digest, "the digest is the output's");
  } catch (const EDeltaError&) {
    fuzz::Check(output.Bytes.size() <= HeaderNewSize(delta),
                "a refused delta wrote no more than the header's size");
  } catch (const TOutputTooLarge&) {
  }
}

// A folder of this process's own for the maker's files, removed at exit.
struct TScratch {
  std::filesystem::path Folder =
      std::filesystem::temp_directory_path() / ("DeltaPatch_fuzz-" + std::to_string(::getpid()));
  TScratch() { std::filesystem::create_directories(Folder); }
  ~TScratch() { std::filesystem::remove_all(Folder); }
  std::string operator/(const char* name) const { return (Folder / name).string(); }
};

void WriteFile(const std::string& path, const std::string& bytes) {
  TFileStream file(path, platform::FileMode::CreateExclusive);
  file.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
  TFileStream file(path, platform::FileMode::OpenReadDenyWrite);
  std::string bytes(static_cast<size_t>(file.GetSize()), '\0');
  fuzz::Check(file.Read(bytes.data(), static_cast<int32_t>(bytes.size())) ==
                  static_cast<int32_t>(bytes.size()),
              "the delta reads back");
  return bytes;
}

void RoundTrip(const std::string& base, const std::string& news) {
  static const TScratch scratch;
  for (const char* name : {"base", "new", "delta"}) std::filesystem::remove(scratch / name);
  WriteFile(scratch / "base", base);
  WriteFile(scratch / "new", news);
  MakeDelta(scratch / "base", scratch / "new", scratch / "delta");
  const std::string delta = ReadFile(scratch / "delta");
  TBytesStream deltaStream(delta);
  TBytesStream baseStream(base);
  TStringSink output;
  const TMD5Digest digest = ApplyDelta(deltaStream, baseStream, output, TDeltaProgress());
  fuzz::Check(output.Bytes == news, "the maker's delta makes the new file");
  TMD5Context context;
  context.Update(news.data(), news.size());
  fuzz::Check(context.Final() == digest, "the digest is the new file's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input = fuzz::Text(data, size);
  const uint64_t mode = Number(input, 1) % 3;
  const std::string base = Take(input, static_cast<size_t>(Number(input, 2)));
  if (mode == 0) {
    Apply(input, base);
  } else if (mode == 1) {
    const uint64_t newSize = Number(input, 8);
    const std::string operations = Take(input, static_cast<size_t>(Number(input, 2)));
    const std::string deltaOps = Compressed(operations), deltaLiterals = Compressed(input);
    Apply(
        Header(static_cast<int64_t>(base.size()), newSize, deltaOps.size(), deltaLiterals.size()) +
            deltaOps + deltaLiterals,
        base);
  } else {
    RoundTrip(base, input);
  }
  return 0;
}
