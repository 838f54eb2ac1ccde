#include "tools/publish/common/Signing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/ListSignature.h"
#include "engine/MinisignSecret.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/files.h"
#include "tools/publish/common/WholeFile.h"
#include "util/Exceptions.h"

namespace {

// A secret key file is a few hundred bytes; a password file holds one line.
constexpr size_t kLargestSecretFile = 4096;

// The whole file at path in secret, which the messages call what: no copy of its bytes is left.
void ReadSecretFile(const std::string& path, const std::string& what, TSecretBytes& into) {
  platform::File in(path, platform::FileMode::OpenReadDenyWrite);
  if (!in.IsOpen()) platform::RaiseLastError("Cannot open the " + what, path);
  for (;;) {
    // One byte more than there is room for tells a file that is too large.
    char* end = into.Data() + into.Size();
    const size_t room = into.Capacity() - into.Size();
    const int32_t got = in.Read(end, static_cast<int32_t>(room));
    if (got < 0) platform::RaiseLastError("Cannot read the " + what, path);
    if (got == 0) return;
    into.Resize(into.Size() + static_cast<size_t>(got));
    if (into.Size() == into.Capacity())
      throw EInOutError("The " + what + " \"" + path + "\" is too large");
  }
}

void WarnIfOthersMayRead(const std::string& path, const std::string& what,
                         std::vector<std::string>& warnings) {
  if (platform::OthersMayRead(path))
    warnings.push_back("the " + what + " \"" + path +
                       "\" may be read by others than its owner (chmod 600 it)");
}

// The password for the key at path, into password.
void ReadPassword(const std::string& path, const std::string& passwordFile, TSecretBytes& password,
                  std::vector<std::string>& warnings) {
  if (!passwordFile.empty()) {
    ReadSecretFile(passwordFile, "password file", password);
    WarnIfOthersMayRead(passwordFile, "password file", warnings);
    // Its first line, without the line end.
    const std::string_view text = password.View();
    size_t end = std::min(text.find('\n'), text.size());
    if (end > 0 && text[end - 1] == '\r') --end;
    password.Resize(end);
  } else if (const char* given = std::getenv(kPasswordVariable)) {
    password.Append(given, std::min(std::strlen(given), password.Capacity()));
  } else {
    size_t length = 0;
    if (!platform::ReadSecretLine("Password for " + path + ": ", password.Data(),
                                  password.Capacity(), length))
      throw ESignatureError(
          "the secret key \"" + path + "\" is encrypted: give its password with " +
          "--password-file, or set " + kPasswordVariable + ", or run on a terminal");
    password.Resize(length);
  }
  if (password.Size() > kLongestPassword)
    throw ESignatureError("the password is longer than minisign takes (" +
                          std::to_string(kLongestPassword) + " bytes)");
}

}  // namespace

void LoadSecretKey(const std::string& path, const std::string& passwordFile, bool quiet,
                   TSecretKey& key, std::vector<std::string>& warnings) {
  TSecretBytes text(kLargestSecretFile);
  ReadSecretFile(path, "secret key", text);
  WarnIfOthersMayRead(path, "secret key", warnings);
  // Room for one byte more than a password may have, to tell one that is too long.
  TSecretBytes password(std::max(kLargestSecretFile, kLongestPassword + 1));
  try {
    if (SecretKeyIsEncrypted(text.View())) {
      ReadPassword(path, passwordFile, password, warnings);
      if (!quiet)
        std::fputs("glintpost-publish: deriving the key from the password (takes a few seconds)\n",
                   stderr);
    } else if (!passwordFile.empty()) {
      warnings.push_back("the secret key \"" + path + "\" has no password: --password-file " +
                         passwordFile + " is not used");
    }
    ParseSecretKeyFile(text.View(), password.View(), key);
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
