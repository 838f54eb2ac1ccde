/*
 * Hashes a file piece by piece, the hash state carrying over between reads, so memory use stays at
 * one buffer whatever the file's size.
 */
#include "engine/Blake2b.h"

#include <cstdint>
#include <vector>

#include "platform/error.h"
#include "util/Exceptions.h"
#include "util/Hex.h"

namespace {

constexpr size_t kDigestBytes = 32;
constexpr int32_t kPiece = 1 << 20;

}  // namespace

// BLAKE2b mixes the digest length into its starting state, so FinalHex has to ask for the same 32
// bytes.
TBlake2b::TBlake2b() { crypto_generichash_init(&State, nullptr, 0, kDigestBytes); }

void TBlake2b::Update(const void* data, size_t size) {
  crypto_generichash_update(&State, static_cast<const unsigned char*>(data), size);
}

std::string TBlake2b::FinalHex() {
  unsigned char digest[kDigestBytes];
  crypto_generichash_final(&State, digest, sizeof digest);
  return ToHex(digest, sizeof digest);
}

std::string Blake2bFileHex(platform::ISystem& system, const std::string& path) {
  const auto file = system.Open(path, platform::FileMode::OpenReadDenyWrite);
  if (!file) throw EFOpenError("Cannot open " + path + ": " + platform::LastErrorMessage());
  TBlake2b hash;
  std::vector<char> buffer(kPiece);
  // A short read is hashed as it is and the loop goes on; only 0 ends it, so an empty file gives
  // the digest of no bytes.
  for (int32_t got; (got = file->Read(buffer.data(), kPiece)) != 0;) {
    if (got < 0) throw EReadError("Cannot read " + path);
    hash.Update(buffer.data(), static_cast<size_t>(got));
  }
  return hash.FinalHex();
}
