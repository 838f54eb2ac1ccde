// Secret keys and signing: the publishing tool's half of minisign's formats, apart from the
// launcher's, which only verifies.
#include <sodium.h>

#include <cstring>
#include <vector>

#include "engine/Minisign.h"
#include "engine/MinisignText.h"

using namespace minisign;

namespace {

// Algorithm, key number, secret key and its checksum, after the key derivation's fields.
constexpr size_t kSecretKeyBytes = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
constexpr size_t kEncryptedPart = 8 + 64 + 32;  // key number, key, checksum
constexpr size_t kEncryptedAt = kSecretKeyBytes - kEncryptedPart;

// Signing and secret keys start the library first. Verifying and hashing need no start: they
// choose no implementation at run time, and leaving it out keeps every implementation that the
// start chooses between out of the launcher.
void StartSodium() {
  static const bool started = sodium_init() >= 0;
  if (!started) throw ESignatureError("The signature library cannot start");
}

std::vector<uint8_t> SecretKeyBytes(const std::string& text) {
  StartSodium();
  const std::vector<std::string> lines = Lines(text);
  if (lines.size() < 2 || !StartsWith(lines[0], kUntrusted))
    throw ESignatureError("not a minisign secret key file (a comment line, then the key)");
  std::vector<uint8_t> bytes = Decode(lines[1], kSecretKeyBytes, "the secret key");
  if (std::memcmp(&bytes[0], "Ed", 2) != 0 || std::memcmp(&bytes[4], "B2", 2) != 0 ||
      (std::memcmp(&bytes[2], "Sc", 2) != 0 && std::memcmp(&bytes[2], "\0\0", 2) != 0))
    throw ESignatureError("the secret key is not an Ed25519 key of minisign");
  return bytes;
}

}  // namespace

bool SecretKeyIsEncrypted(const std::string& text) {
  return std::memcmp(&SecretKeyBytes(text)[2], "Sc", 2) == 0;
}

void ParseSecretKeyFile(const std::string& text, const std::string& password, TSecretKey& key) {
  std::vector<uint8_t> bytes = SecretKeyBytes(text);
  const bool encrypted = std::memcmp(&bytes[2], "Sc", 2) == 0;
  if (encrypted) {
    // The key number, key and checksum are xored with a stream that scrypt derives from the
    // password and the salt.
    uint8_t stream[kEncryptedPart];
    const uint64_t operations = LittleEndian(&bytes[38]);
    const uint64_t memory = LittleEndian(&bytes[46]);
    if (crypto_pwhash_scryptsalsa208sha256(stream, sizeof stream, password.data(), password.size(),
                                           &bytes[6], operations, static_cast<size_t>(memory)) != 0)
      throw ESignatureError("the secret key's password cannot be applied (out of memory?)");
    for (size_t i = 0; i < kEncryptedPart; ++i) bytes[kEncryptedAt + i] ^= stream[i];
    sodium_memzero(stream, sizeof stream);
  }
  // The checksum, BLAKE2b-256 of the algorithm, the key number and the key, which minisign
  // leaves zero in a key without a password; and the key's public half, made from its seed.
  uint8_t checksum[32];
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof checksum);
  crypto_generichash_update(&state, &bytes[0], 2);
  crypto_generichash_update(&state, &bytes[kEncryptedAt], 8 + 64);
  crypto_generichash_final(&state, checksum, sizeof checksum);
  const uint8_t* stored = &bytes[kEncryptedAt + 8 + 64];
  const bool noChecksum = !encrypted && sodium_is_zero(stored, 32);
  uint8_t publicHalf[crypto_sign_PUBLICKEYBYTES], secret[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(publicHalf, secret, &bytes[kEncryptedAt + 8]);
  sodium_memzero(secret, sizeof secret);
  const bool intact = (noChecksum || sodium_memcmp(checksum, stored, 32) == 0) &&
                      sodium_memcmp(publicHalf, &bytes[kEncryptedAt + 8 + 32], 32) == 0;
  if (intact) {
    std::memcpy(key.KeyNumber.data(), &bytes[kEncryptedAt], 8);
    std::memcpy(key.Key.data(), &bytes[kEncryptedAt + 8], 64);
  }
  sodium_memzero(bytes.data(), bytes.size());
  if (!intact)
    throw ESignatureError(encrypted ? "wrong password for the secret key"
                                    : "the secret key is damaged (its checksum does not match)");
}

std::string SignPrehashed(const TSecretKey& key, const void* data, size_t size,
                          const std::string& untrustedComment, const std::string& trustedComment) {
  StartSodium();
  uint8_t hash[kHashSize];
  crypto_generichash(hash, sizeof hash, static_cast<const uint8_t*>(data), size, nullptr, 0);
  uint8_t signature[2 + 8 + 64];
  std::memcpy(signature, "ED", 2);
  std::memcpy(signature + 2, key.KeyNumber.data(), 8);
  crypto_sign_detached(signature + 10, nullptr, hash, sizeof hash, key.Key.data());
  // The trusted comment is signed together with the file's signature.
  std::string signedComment(reinterpret_cast<const char*>(signature + 10), 64);
  signedComment += trustedComment;
  uint8_t global[64];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const uint8_t*>(signedComment.data()),
                       signedComment.size(), key.Key.data());
  return kUntrusted + untrustedComment + "\n" + Encode(signature, sizeof signature) + "\n" +
         kTrusted + trustedComment + "\n" + Encode(global, sizeof global) + "\n";
}

TSecretKey::~TSecretKey() { sodium_memzero(Key.data(), Key.size()); }
