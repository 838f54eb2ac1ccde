/*
 * Reads minisign keys from files and signs list packages with them. Both loaders read through
 * ReadSmallFile and put the file's path before the parser's message, so that an error tells which
 * key is meant.
 */
#include "tools/publish/Signing.h"

#include <cstdlib>
#include <ctime>

#include "engine/ListSignature.h"
#include "platform/console.h"
#include "tools/publish/Package.h"
#include "util/Exceptions.h"

std::string ReadSmallFile(const std::string& path, const std::string& what, size_t limit) {
  std::string bytes;
  ReadWhole(path, [&](const char* data, size_t size) {
    bytes.append(data, size);
    // Checked after each piece, so an oversized file is given up early instead of being read whole
    // into memory. Exactly limit bytes still pass.
    if (bytes.size() > limit) throw EInOutError("The " + what + " \"" + path + "\" is too large");
  });
  return bytes;
}

void LoadSecretKey(const std::string& path, TSecretKey& key) {
  const std::string text = ReadSmallFile(path, "secret key");
  std::string password;
  // A key that is not encrypted is parsed with an empty password, and the environment variable is
  // not looked at.
  if (SecretKeyIsEncrypted(text)) {
    // The variable comes before the terminal, so an unattended run with it set is not asked for
    // anything.
    if (const char* given = std::getenv(kPasswordVariable)) {
      password = given;
    } else if (!platform::ReadSecretLine("Password for " + path + ": ", password)) {
      throw ESignatureError("the secret key \"" + path + "\" is encrypted: set " +
                            kPasswordVariable + " to its password, or run on a terminal");
    }
  }
  try {
    ParseSecretKeyFile(text, password, key);
  } catch (const ESignatureError& e) {
    throw ESignatureError(path + ": " + e.Message);
  }
}

TPublicKey LoadPublicKey(const std::string& path) {
  try {
    return ParsePublicKeyFile(ReadSmallFile(path, "public key"));
  } catch (const ESignatureError& e) {
    throw ESignatureError(path + ": " + e.Message);
  }
}

std::string SignListPackage(const TSecretKey& key, const std::string& package, int32_t revision) {
  // The revision and the current time go into the trusted comment, which minisign protects with a
  // signature.
  return SignPrehashed(key, package.data(), package.size(),
                       "signature of the update list, revision " + std::to_string(revision),
                       ListTrustedComment(revision, static_cast<int64_t>(std::time(nullptr))));
}
