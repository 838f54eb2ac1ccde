#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Minisign.h"

// Environment variable holding the password of an encrypted secret key.
constexpr char kPasswordVariable[] = "GLINTPOST_SIGN_PASSWORD";
// The longest password taken, as minisign takes it.
constexpr size_t kLongestPassword = 1023;

// The minisign secret key in the file at path, decrypted with a password: the first line of
// passwordFile when one is named, else GLINTPOST_SIGN_PASSWORD or, without it, one typed on the
// terminal. The password and the key file's text are wiped once used. Adds a warning for a key
// file or password file that others than its owner may read. Unless quiet, says on the error output
// when it derives the key from a password, which takes seconds. Raises ESignatureError (a wrong
// password among them) or EInOutError (a file that cannot be read among them).
void LoadSecretKey(const std::string& path, const std::string& passwordFile, bool quiet,
                   TSecretKey& key, std::vector<std::string>& warnings);
// The minisign public key in the file at path. Raises ESignatureError or EInOutError.
TPublicKey LoadPublicKey(const std::string& path);
// The signature file's text for a list package of revision.
std::string SignListPackage(const TSecretKey& key, const std::string& package, int32_t revision);
