#include "tools/publish/common/WholeFile.h"

#include <vector>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_io.h"
#include "util/Ascii.h"
#include "util/Exceptions.h"
#include "util/Hex.h"

namespace {

constexpr int32_t kPiece = 1 << 20;

}  // namespace

// Reads the file at source from start to end, handing take every piece. Read, not mapped: a file
// that another program cuts short while it is read raises EInOutError, as does one that cannot be
// read or whose size changes meanwhile.
void ReadWhole(const std::string& source,
               const std::function<void(const char* data, size_t size)>& take) {
  platform::File in(source, platform::FileMode::OpenReadDenyWrite);
  if (!in.IsOpen()) platform::RaiseLastError("Cannot open", source);
  const int64_t size = in.Seek(0, platform::SeekOrigin::End);
  in.Seek(0, platform::SeekOrigin::Begin);
  std::vector<char> piece(kPiece);
  int64_t total = 0;
  for (;;) {
    const int32_t got = in.Read(piece.data(), kPiece);
    if (got < 0) platform::RaiseLastError("Cannot read", source);
    if (got == 0) break;
    total += got;
    take(piece.data(), static_cast<size_t>(got));
  }
  if (total != size || in.Seek(0, platform::SeekOrigin::End) != size)
    throw EInOutError("\"" + source + "\" changed while it was read (another program writes it)");
}

// The digest of the file's contents, read as ReadWhole reads them. Raises as ReadWhole.
TMD5Digest ReadFileDigest(const std::string& path) {
  TMD5Context digest;
  ReadWhole(path, [&](const char* data, size_t size) { digest.Update(data, size); });
  return digest.Final();
}

// The digest of bytes in memory, in hex.
std::string BytesDigestHex(const std::string& bytes) {
  TMD5Context digest;
  digest.Update(bytes.data(), bytes.size());
  return DigestToHex(digest.Final());
}

// The bytes of the file at path, which the messages call what; at most limit bytes. Raises
// EInOutError.
std::string ReadSmallFile(const std::string& path, const std::string& what, size_t limit) {
  platform::File in(path, platform::FileMode::OpenReadDenyWrite);
  if (!in.IsOpen()) platform::RaiseLastError("Cannot open", path);
  std::string bytes = platform::ReadUpTo(in, path, limit);
  if (bytes.size() > limit) throw EInOutError("The " + what + " \"" + path + "\" is too large");
  return bytes;
}

// Whether text is a digest as DigestToHex writes it: 32 lowercase hexadecimal digits.
bool IsDigestHex(const std::string& text) {
  return text.size() == 32 && FromHex(text) && AsciiLower(text) == text;
}
