#pragma once

#include <string>

// The test key pairs in tests/keys: "list", the key of the tests' launchers, and "other".
std::string TestKeyFile(const std::string& name);
// The public key as a launcher is built with it (base64).
std::string TestPublicKey(const std::string& name);
// A signature file of bytes by the named key with the trusted comment, as the publishing tool
// writes one.
std::string TestSignature(const std::string& name, const std::string& bytes,
                          const std::string& trustedComment);
