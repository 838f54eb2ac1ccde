#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/Exceptions.h"

// A key or signature that is not in minisign's format, a wrong password, or a signature that does
// not vouch for what it should.
class ESignatureError : public Exception {
  using Exception::Exception;
};

using TKeyNumber = std::array<uint8_t, 8>;

// A minisign public key: the key number that its signatures name, and the Ed25519 key.
struct TPublicKey {
  TKeyNumber KeyNumber{};
  std::array<uint8_t, 32> Key{};
};

// A minisign secret key, decrypted. Its bytes are wiped when it goes.
struct TSecretKey {
  TSecretKey() = default;
  TSecretKey(const TSecretKey&) = delete;
  TSecretKey& operator=(const TSecretKey&) = delete;
  ~TSecretKey();

  TKeyNumber KeyNumber{};
  std::array<uint8_t, 64> Key{};
};

// A minisign signature file: the signature of a file and the signed trusted comment.
struct TSignature {
  bool Prehashed = true;  // of the file's BLAKE2b-512 digest ("ED"), not of the file ("Ed")
  TKeyNumber KeyNumber{};
  std::array<uint8_t, 64> FileSignature{};
  std::string TrustedComment;
  std::array<uint8_t, 64> CommentSignature{};
};

// The key in base64, as on the second line of a public key file. Raises ESignatureError.
TPublicKey ParsePublicKey(std::string_view base64);
// A public key file's text (a comment line, then the key). Raises ESignatureError.
TPublicKey ParsePublicKeyFile(const std::string& text);
// Whether a secret key file's key is protected by a password. Raises ESignatureError.
bool SecretKeyIsEncrypted(std::string_view text);
// A secret key file's key; the password is used only when the key is encrypted. Neither the text
// nor the password is copied, and what is made of them on the way is wiped. Raises
// ESignatureError, also for a wrong password and for a key derivation costlier than minisign's.
void ParseSecretKeyFile(std::string_view text, std::string_view password, TSecretKey& key);
// The public key that belongs to a secret key.
TPublicKey PublicKeyOf(const TSecretKey& key);
// A signature file's text. Raises ESignatureError.
TSignature ParseSignature(const std::string& text);
// The text of a prehashed signature of data with the two comments (one line each).
std::string SignPrehashed(const TSecretKey& key, const void* data, size_t size,
                          const std::string& untrustedComment, const std::string& trustedComment);
// Raises ESignatureError unless signature is key's, of data and of its trusted comment.
void VerifySignature(const TPublicKey& key, const TSignature& signature, const void* data,
                     size_t size);
// The key number as minisign shows it: 16 hexadecimal digits.
std::string KeyNumberText(const TKeyNumber& number);
