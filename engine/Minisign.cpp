// minisign's public keys and signatures over libsodium: Ed25519 signatures of a file or of its
// BLAKE2b-512 digest, and of the trusted comment.
#include "engine/Minisign.h"

#include <sodium.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/MinisignText.h"

using namespace minisign;

TPublicKey ParsePublicKey(std::string_view base64) {
  // The 42 bytes are 2 of algorithm, 8 of key number and 32 of key; the fixed offsets below depend
  // on that length.
  const std::vector<uint8_t> bytes = Decode(base64, 42, "the public key");
  if (std::memcmp(bytes.data(), "Ed", 2) != 0)
    throw ESignatureError("the public key is not an Ed25519 key of minisign");
  TPublicKey key;
  std::memcpy(key.KeyNumber.data(), &bytes[2], 8);
  std::memcpy(key.Key.data(), &bytes[10], 32);
  return key;
}

TPublicKey ParsePublicKeyFile(const std::string& text) {
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.size() < 2 || !StartsWith(lines[0], kUntrusted))
    throw ESignatureError("not a minisign public key file (a comment line, then the key)");
  return ParsePublicKey(lines[1]);
}

TSignature ParseSignature(const std::string& text) {
  const std::vector<std::string_view> lines = Lines(text);
  bool rest = true;
  // Lines after the fourth may only be empty, so extra line ends at the end of the file do no
  // harm. The size test below comes first in its condition, which keeps lines[0] and lines[2]
  // within range.
  for (size_t i = 4; i < lines.size(); ++i) rest = rest && lines[i].empty();
  if (lines.size() < 4 || !rest || !StartsWith(lines[0], kUntrusted) ||
      !StartsWith(lines[2], kTrusted))
    throw ESignatureError(
        "not a minisign signature (four lines: comment, signature, trusted "
        "comment, its signature)");
  const std::vector<uint8_t> bytes = Decode(lines[1], 74, "the signature");
  TSignature signature;
  // The case of the second letter alone tells whether the digest or the file itself was signed.
  if (std::memcmp(bytes.data(), "ED", 2) == 0)
    signature.Prehashed = true;
  else if (std::memcmp(bytes.data(), "Ed", 2) == 0)
    signature.Prehashed = false;
  else
    throw ESignatureError("the signature is not an Ed25519 signature of minisign");
  std::memcpy(signature.KeyNumber.data(), &bytes[2], 8);
  std::memcpy(signature.FileSignature.data(), &bytes[10], 64);
  // The prefix is dropped because the comment's signature covers only the text after it.
  signature.TrustedComment = std::string(lines[2].substr(std::strlen(kTrusted)));
  const std::vector<uint8_t> global = Decode(lines[3], 64, "the trusted comment's signature");
  std::memcpy(signature.CommentSignature.data(), global.data(), 64);
  return signature;
}

void VerifySignature(const TPublicKey& key, const TSignature& signature, const void* data,
                     size_t size) {
  // The key number is only a label that gives a clearer message for the wrong key; the proof lies
  // in the two signature checks below.
  if (signature.KeyNumber != key.KeyNumber)
    throw ESignatureError("signed by another key (" + KeyNumberText(signature.KeyNumber) +
                          ", not " + KeyNumberText(key.KeyNumber) + ")");
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Declared outside the branch because bytes may point into it until the file's signature is
  // checked.
  uint8_t hash[kHashSize];
  if (signature.Prehashed) {
    crypto_generichash(hash, sizeof hash, bytes, size, nullptr, 0);
    bytes = hash;
    size = sizeof hash;
  }
  if (crypto_sign_verify_detached(signature.FileSignature.data(), bytes, size, key.Key.data()) != 0)
    throw ESignatureError("the signature does not match the file");
  // The second signature covers the 64 bytes of the file's signature followed by the comment, so a
  // comment taken from another signature file does not pass.
  std::string signedComment(reinterpret_cast<const char*>(signature.FileSignature.data()), 64);
  signedComment += signature.TrustedComment;
  if (crypto_sign_verify_detached(signature.CommentSignature.data(),
                                  reinterpret_cast<const uint8_t*>(signedComment.data()),
                                  signedComment.size(), key.Key.data()) != 0)
    throw ESignatureError("the trusted comment's signature does not match");
}

std::string KeyNumberText(const TKeyNumber& number) {
  // Sixteen digits and the closing null. The number is read with its lowest byte first, so the
  // last byte of the array is printed first.
  char text[17];
  std::snprintf(text, sizeof text, "%016llX",
                static_cast<unsigned long long>(LittleEndian(number.data())));
  return text;
}
