#include "tests/TestKeys.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "engine/Minisign.h"
#include "tests/TestFiles.h"

std::string TestKeyFile(const std::string& name) {
  return FolderFromEnvironment("GLINTPOST_KEYS") + "/" + name;
}

std::string TestPublicKey(const std::string& name) {
  const std::string text = ReadFileBytes(TestKeyFile(name + ".pub"));
  const size_t start = text.find('\n') + 1;
  return text.substr(start, text.find('\n', start) - start);
}

std::string TestSignature(const std::string& name, const std::string& bytes,
                          const std::string& trustedComment) {
  TSecretKey key;
  ParseSecretKeyFile(ReadFileBytes(TestKeyFile(name + ".key")), "", key);
  return SignPrehashed(key, bytes.data(), bytes.size(), "test signature", trustedComment);
}

namespace {

// A secret key file's bytes: algorithm, key derivation, checksum algorithm, salt, the two limits,
// then the key number, the key and its checksum.
constexpr size_t kSecretKeyBytes = 158;
constexpr size_t kLimitsAt = 38, kKeyNumberAt = 54, kEncryptedBytes = 104;

std::vector<uint8_t> KeyBytes(const std::string& keyFile) {
  const size_t start = keyFile.find('\n') + 1;
  const std::string line = keyFile.substr(start, keyFile.find('\n', start) - start);
  std::vector<uint8_t> bytes(kSecretKeyBytes);
  size_t length = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), line.data(), line.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      length != kSecretKeyBytes)
    throw std::runtime_error("not a secret key file");
  return bytes;
}

std::string KeyFile(const std::vector<uint8_t>& bytes) {
  std::string line(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(line.data(), line.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  line.pop_back();
  return "untrusted comment: minisign encrypted secret key\n" + line + "\n";
}

void PutLittleEndian(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

std::string EncryptedTestKey(const std::string& name, const std::string& password,
                             uint64_t operations, uint64_t memory) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium does not start");
  std::vector<uint8_t> bytes = KeyBytes(ReadFileBytes(TestKeyFile(name + ".key")));
  std::memcpy(&bytes[2], "Sc", 2);
  randombytes_buf(&bytes[6], 32);
  PutLittleEndian(&bytes[kLimitsAt], operations);
  PutLittleEndian(&bytes[kLimitsAt + 8], memory);
  // The checksum: BLAKE2b-256 of the algorithm, the key number and the key.
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, 32);
  crypto_generichash_update(&state, &bytes[0], 2);
  crypto_generichash_update(&state, &bytes[kKeyNumberAt], 8 + 64);
  crypto_generichash_final(&state, &bytes[kKeyNumberAt + 8 + 64], 32);
  uint8_t stream[kEncryptedBytes];
  if (crypto_pwhash_scryptsalsa208sha256(stream, sizeof stream, password.data(), password.size(),
                                         &bytes[6], operations, static_cast<size_t>(memory)) != 0)
    throw std::runtime_error("scrypt fails");
  for (size_t i = 0; i < kEncryptedBytes; ++i) bytes[kKeyNumberAt + i] ^= stream[i];
  return KeyFile(bytes);
}

std::string WithDerivationLimits(const std::string& keyFile, uint64_t operations, uint64_t memory) {
  std::vector<uint8_t> bytes = KeyBytes(keyFile);
  PutLittleEndian(&bytes[kLimitsAt], operations);
  PutLittleEndian(&bytes[kLimitsAt + 8], memory);
  return KeyFile(bytes);
}
