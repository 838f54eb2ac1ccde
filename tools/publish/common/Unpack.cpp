/*
 * Unpacks a bzip2 package in pieces of up to 1 MiB and words the library's errors. Damage may show
 * only after take has had earlier pieces, so the contents count as whole only once Unpack returns.
 */
#include "tools/publish/common/Unpack.h"

#include <vector>

#include "engine/BZip2.h"

void Unpack(TStream& package, const std::function<void(const char* data, size_t size)>& take) {
  constexpr int32_t kPiece = 1 << 20;
  TBZDecompressionStream stream(&package);
  std::vector<char> piece(kPiece);
  for (int32_t got; (got = stream.Read(piece.data(), kPiece)) > 0;)
    take(piece.data(), static_cast<size_t>(got));
}

// The library's results in words ("error -4" is the decompression stream's message).
std::string DamageText(const std::string& message, bool url) {
  static const struct {
    const char* message;
    const char* text;
  } kTexts[] = {
      {"error -1", "there are bytes after the end of its bzip2 stream"},
      {"error -4", "its bzip2 data is damaged"},
      {"error -5", "it is no bzip2 stream"},
  };
  // The code stays at the end of the text; a message not in the table comes back unchanged.
  for (const auto& known : kTexts) {
    if (message != known.message) continue;
    std::string text = known.text;
    if (message == "error -5" && url) text += " (missing on the server, or an error page)";
    return text + " (" + message + ")";
  }
  return message;
}
