#pragma once

#include <cstdint>
#include <string>

// The test key pairs in tests/keys: "list", the key of the tests' launchers, and "other".
std::string TestKeyFile(const std::string& name);
// The public key as a launcher is built with it (base64).
std::string TestPublicKey(const std::string& name);
// A signature file of bytes by the named key with the trusted comment, as the publishing tool
// writes one.
std::string TestSignature(const std::string& name, const std::string& bytes,
                          const std::string& trustedComment);
// The named secret key file encrypted with password as minisign encrypts one, with the key
// derivation's limits operations and memory (bytes).
std::string EncryptedTestKey(const std::string& name, const std::string& password,
                             uint64_t operations, uint64_t memory);
// The text of an encrypted secret key file with other limits written into it, the key unchanged.
std::string WithDerivationLimits(const std::string& keyFile, uint64_t operations, uint64_t memory);
