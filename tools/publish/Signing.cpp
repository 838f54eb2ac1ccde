#include "tools/publish/Signing.h"

#include <cstdlib>
#include <ctime>

#include "engine/ListSignature.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/file.h"
#include "util/Exceptions.h"

std::string ReadSmallFile(const std::string& path, const std::string& what, size_t limit) {
  platform::File file(path, platform::FileMode::OpenReadDenyWrite);
  if (!file.IsOpen())
    throw EInOutError("Cannot open the " + what + " \"" + path +
                      "\": " + platform::LastErrorMessage());
  std::string bytes;
  char buffer[65536];
  for (int32_t n; (n = file.Read(buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > limit) throw EInOutError("The " + what + " \"" + path + "\" is too large");
  }
  return bytes;
}

void LoadSecretKey(const std::string& path, TSecretKey& key) {
  const std::string text = ReadSmallFile(path, "secret key");
  std::string password;
  if (SecretKeyIsEncrypted(text)) {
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
  return SignPrehashed(key, package.data(), package.size(),
                       "signature of the update list, revision " + std::to_string(revision),
                       ListTrustedComment(revision, static_cast<int64_t>(std::time(nullptr))));
}
