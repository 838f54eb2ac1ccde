/*
 * Starts libsodium before the first guarded buffer is allocated, and keeps Length at or below
 * Room, so that neither an append nor a resize reaches past the allocation.
 */
#include "engine/MinisignSecret.h"

#include <sodium.h>

#include <cstring>

#include "engine/Minisign.h"

namespace minisign {

void StartSodium() {
  static const bool started = sodium_init() >= 0;
  if (!started) throw ESignatureError("The signature library cannot start");
}

}  // namespace minisign

TSecretBytes::TSecretBytes(size_t capacity) : Room(capacity) {
  minisign::StartSodium();
  Bytes = static_cast<char*>(sodium_malloc(capacity > 0 ? capacity : 1));
  if (!Bytes) throw ESignatureError("No memory for a secret");
}

// sodium_free wipes the memory before it lets it go.
TSecretBytes::~TSecretBytes() { sodium_free(Bytes); }

bool TSecretBytes::Append(const char* data, size_t size) {
  // Length never exceeds Room, so the subtraction cannot wrap, whereas Length + size could for a
  // huge size.
  if (size > Room - Length) return false;
  std::memcpy(Bytes + Length, data, size);
  Length += size;
  return true;
}

void TSecretBytes::Resize(size_t size) {
  if (size > Room) throw ESignatureError("A secret does not fit its buffer");
  if (size < Length) sodium_memzero(Bytes + size, Length - size);
  Length = size;
}
