/*
 * Decompresses a bzip2 package and hands the contents to a callback in pieces of at most 1 MiB, in
 * order.
 */
#include "tools/publish/Unpack.h"

#include <vector>

#include "engine/BZip2.h"

void Unpack(TStream& package, const std::function<void(const char* data, size_t size)>& take) {
  constexpr int32_t kPiece = 1 << 20;
  TBZDecompressionStream stream(&package);
  std::vector<char> piece(kPiece);
  for (int32_t got; (got = stream.Read(piece.data(), kPiece)) > 0;)
    take(piece.data(), static_cast<size_t>(got));
}
