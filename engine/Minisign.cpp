// minisign's key and signature files over libsodium: Ed25519 signatures, BLAKE2b digests and
// scrypt for encrypted secret keys. Files are lines of text; every second line is base64.
#include "engine/Minisign.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const char kUntrusted[] = "untrusted comment: ";
const char kTrusted[] = "trusted comment: ";
constexpr size_t kHashSize = crypto_generichash_BYTES_MAX;  // BLAKE2b-512

// Algorithm, key number, secret key and its checksum, after the key derivation's fields.
constexpr size_t kSecretKeyBytes = 2 + 2 + 2 + 32 + 8 + 8 + 8 + 64 + 32;
constexpr size_t kEncryptedPart = 8 + 64 + 32;  // key number, key, checksum
constexpr size_t kEncryptedAt = kSecretKeyBytes - kEncryptedPart;

void StartSodium() {
  static const bool started = sodium_init() >= 0;
  if (!started) throw ESignatureError("The signature library cannot start");
}

// The text's lines without their line ends; a final line end makes no empty last line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Exactly size bytes from base64 text, or an error naming what.
std::vector<uint8_t> Decode(const std::string& text, size_t size, const std::string& what) {
  std::vector<uint8_t> bytes(size);
  size_t length = 0;
  const char* end = nullptr;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size() || length != size)
    throw ESignatureError(what + " is not " + std::to_string(size) + " bytes of base64");
  return bytes;
}

std::string Encode(const uint8_t* data, size_t size) {
  std::string text(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating zero
  return text;
}

uint64_t LittleEndian(const uint8_t* bytes) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

TSecretKey::~TSecretKey() { sodium_memzero(Key.data(), Key.size()); }

TPublicKey ParsePublicKey(const std::string& base64) {
  StartSodium();
  const std::vector<uint8_t> bytes = Decode(base64, 42, "the public key");
  if (std::memcmp(bytes.data(), "Ed", 2) != 0)
    throw ESignatureError("the public key is not an Ed25519 key of minisign");
  TPublicKey key;
  std::memcpy(key.KeyNumber.data(), &bytes[2], 8);
  std::memcpy(key.Key.data(), &bytes[10], 32);
  return key;
}

TPublicKey ParsePublicKeyFile(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  if (lines.size() < 2 || !StartsWith(lines[0], kUntrusted))
    throw ESignatureError("not a minisign public key file (a comment line, then the key)");
  return ParsePublicKey(lines[1]);
}

namespace {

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

TSignature ParseSignature(const std::string& text) {
  StartSodium();
  const std::vector<std::string> lines = Lines(text);
  bool rest = true;
  for (size_t i = 4; i < lines.size(); ++i) rest = rest && lines[i].empty();
  if (lines.size() < 4 || !rest || !StartsWith(lines[0], kUntrusted) ||
      !StartsWith(lines[2], kTrusted))
    throw ESignatureError(
        "not a minisign signature (four lines: comment, signature, trusted "
        "comment, its signature)");
  const std::vector<uint8_t> bytes = Decode(lines[1], 74, "the signature");
  TSignature signature;
  if (std::memcmp(bytes.data(), "ED", 2) == 0)
    signature.Prehashed = true;
  else if (std::memcmp(bytes.data(), "Ed", 2) == 0)
    signature.Prehashed = false;
  else
    throw ESignatureError("the signature is not an Ed25519 signature of minisign");
  std::memcpy(signature.KeyNumber.data(), &bytes[2], 8);
  std::memcpy(signature.FileSignature.data(), &bytes[10], 64);
  signature.TrustedComment = lines[2].substr(std::strlen(kTrusted));
  const std::vector<uint8_t> global = Decode(lines[3], 64, "the trusted comment's signature");
  std::memcpy(signature.CommentSignature.data(), global.data(), 64);
  return signature;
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

void VerifySignature(const TPublicKey& key, const TSignature& signature, const void* data,
                     size_t size) {
  StartSodium();
  if (signature.KeyNumber != key.KeyNumber)
    throw ESignatureError("signed by another key (" + KeyNumberText(signature.KeyNumber) +
                          ", not " + KeyNumberText(key.KeyNumber) + ")");
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint8_t hash[kHashSize];
  if (signature.Prehashed) {
    crypto_generichash(hash, sizeof hash, bytes, size, nullptr, 0);
    bytes = hash;
    size = sizeof hash;
  }
  if (crypto_sign_verify_detached(signature.FileSignature.data(), bytes, size, key.Key.data()) != 0)
    throw ESignatureError("the signature does not match the file");
  std::string signedComment(reinterpret_cast<const char*>(signature.FileSignature.data()), 64);
  signedComment += signature.TrustedComment;
  if (crypto_sign_verify_detached(signature.CommentSignature.data(),
                                  reinterpret_cast<const uint8_t*>(signedComment.data()),
                                  signedComment.size(), key.Key.data()) != 0)
    throw ESignatureError("the trusted comment's signature does not match");
}

std::string KeyNumberText(const TKeyNumber& number) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX",
                static_cast<unsigned long long>(LittleEndian(number.data())));
  return text;
}
