// Secret keys and signing: the publishing tool's half of minisign's formats, apart from the
// launcher's, which only verifies.
#include <sodium.h>

#include <cstring>
#include <string>

#include "engine/Minisign.h"
#include "engine/MinisignSecret.h"
#include "engine/MinisignText.h"

using namespace minisign;

namespace {

// Algorithm, key number, secret key and its checksum, after the key derivation's fields.
constexpr size_t kSecretKeyBytes = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
constexpr size_t kEncryptedPart = 8 + 64 + 32;  // key number, key, checksum
constexpr size_t kEncryptedAt = kSecretKeyBytes - kEncryptedPart;

// The most that a key file may make the key derivation cost. minisign 0.11 makes its keys (-G) with
// libsodium's "sensitive" limits, 33554432 operations and 1073741824 bytes of memory, and halves
// both only when memory is short; it passes a key's limits on unchanged when it decrypts, and
// libsodium 1.0.18 then takes up to 2^32 blocks of 1 KiB (4 TiB) and r * p below 2^30 (ages of
// computing). Greater limits come from no key that minisign made.
constexpr uint64_t kMostOperations = crypto_pwhash_scryptsalsa208sha256_OPSLIMIT_SENSITIVE;
constexpr uint64_t kMostMemory = crypto_pwhash_scryptsalsa208sha256_MEMLIMIT_SENSITIVE;

// Bytes of a secret key on the stack, wiped when they go, whichever way.
template <size_t Size>
struct TWipedBytes {
  TWipedBytes() = default;
  TWipedBytes(const TWipedBytes&) = delete;
  TWipedBytes& operator=(const TWipedBytes&) = delete;
  ~TWipedBytes() { sodium_memzero(Bytes, Size); }

  uint8_t Bytes[Size];
};

// The secret key file's key, decoded into bytes (still encrypted when it has a password). The
// text is read in place: without a password it is the secret key itself.
void DecodeSecretKey(std::string_view text, TWipedBytes<kSecretKeyBytes>& key) {
  StartSodium();
  const size_t firstEnd = text.find('\n');
  if (!StartsWith(text, kUntrusted) || firstEnd == std::string_view::npos ||
      firstEnd + 1 == text.size())
    throw ESignatureError("not a minisign secret key file (a comment line, then the key)");
  std::string_view line = text.substr(firstEnd + 1);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  DecodeInto(line, key.Bytes, kSecretKeyBytes, "the secret key");
  const uint8_t* bytes = key.Bytes;
  if (std::memcmp(&bytes[0], "Ed", 2) != 0 || std::memcmp(&bytes[4], "B2", 2) != 0 ||
      (std::memcmp(&bytes[2], "Sc", 2) != 0 && std::memcmp(&bytes[2], "\0\0", 2) != 0))
    throw ESignatureError("the secret key is not an Ed25519 key of minisign");
}

}  // namespace

bool SecretKeyIsEncrypted(std::string_view text) {
  TWipedBytes<kSecretKeyBytes> key;
  DecodeSecretKey(text, key);
  return std::memcmp(&key.Bytes[2], "Sc", 2) == 0;
}

void ParseSecretKeyFile(std::string_view text, std::string_view password, TSecretKey& key) {
  TWipedBytes<kSecretKeyBytes> decoded;
  DecodeSecretKey(text, decoded);
  uint8_t* bytes = decoded.Bytes;
  const bool encrypted = std::memcmp(&bytes[2], "Sc", 2) == 0;
  if (encrypted) {
    const uint64_t operations = LittleEndian(&bytes[38]);
    const uint64_t memory = LittleEndian(&bytes[46]);
    if (operations > kMostOperations || memory > kMostMemory)
      throw ESignatureError("the secret key's password would take " + std::to_string(operations) +
                            " operations and " + std::to_string(memory) +
                            " bytes of memory to apply, more than minisign's keys ever take (" +
                            std::to_string(kMostOperations) + " and " +
                            std::to_string(kMostMemory) + "): the key file is damaged");
    // The key number, key and checksum are xored with a stream that scrypt derives from the
    // password and the salt.
    TWipedBytes<kEncryptedPart> stream;
    if (crypto_pwhash_scryptsalsa208sha256(stream.Bytes, kEncryptedPart, password.data(),
                                           password.size(), &bytes[6], operations,
                                           static_cast<size_t>(memory)) != 0)
      throw ESignatureError("the secret key's password cannot be applied (out of memory?)");
    for (size_t i = 0; i < kEncryptedPart; ++i) bytes[kEncryptedAt + i] ^= stream.Bytes[i];
  }
  // The checksum, BLAKE2b-256 of the algorithm, the key number and the key, which minisign
  // leaves zero in a key without a password; and the key's public half, made from its seed.
  uint8_t checksum[32];
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof checksum);
  crypto_generichash_update(&state, &bytes[0], 2);
  crypto_generichash_update(&state, &bytes[kEncryptedAt], 8 + 64);
  crypto_generichash_final(&state, checksum, sizeof checksum);
  sodium_memzero(&state, sizeof state);
  const uint8_t* stored = &bytes[kEncryptedAt + 8 + 64];
  const bool noChecksum = !encrypted && sodium_is_zero(stored, 32);
  uint8_t publicHalf[crypto_sign_PUBLICKEYBYTES];
  TWipedBytes<crypto_sign_SECRETKEYBYTES> secret;
  crypto_sign_seed_keypair(publicHalf, secret.Bytes, &bytes[kEncryptedAt + 8]);
  const bool intact = (noChecksum || sodium_memcmp(checksum, stored, 32) == 0) &&
                      sodium_memcmp(publicHalf, &bytes[kEncryptedAt + 8 + 32], 32) == 0;
  if (!intact)
    throw ESignatureError(encrypted ? "wrong password for the secret key"
                                    : "the secret key is damaged (its checksum does not match)");
  std::memcpy(key.KeyNumber.data(), &bytes[kEncryptedAt], 8);
  std::memcpy(key.Key.data(), &bytes[kEncryptedAt + 8], 64);
}

TPublicKey PublicKeyOf(const TSecretKey& key) {
  TPublicKey publicKey;
  publicKey.KeyNumber = key.KeyNumber;
  // An Ed25519 secret key is its seed, then its public key.
  std::memcpy(publicKey.Key.data(), key.Key.data() + 32, 32);
  return publicKey;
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
