#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Minisign.h"

// Environment variable holding the password of an encrypted secret key.
constexpr char kPasswordVariable[] = "GLINTPOST_SIGN_PASSWORD";

// The minisign secret key in the file at path, decrypted with the password from
// GLINTPOST_SIGN_PASSWORD or, without it, one typed on the terminal. Raises ESignatureError
// (a wrong password among them) or EInOutError.
void LoadSecretKey(const std::string& path, TSecretKey& key);
// The minisign public key in the file at path. Raises ESignatureError or EInOutError.
TPublicKey LoadPublicKey(const std::string& path);
// The signature file's text for a list package of revision.
std::string SignListPackage(const TSecretKey& key, const std::string& package, int32_t revision);
// The bytes of the file at path, which the messages call what; at most limit bytes. Raises
// EInOutError.
std::string ReadSmallFile(const std::string& path, const std::string& what, size_t limit = 65536);
