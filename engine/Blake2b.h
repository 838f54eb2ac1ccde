#pragma once

#include <sodium.h>

#include <cstddef>
#include <string>

#include "platform/system.h"

// BLAKE2b-256 without a key (libsodium's generic hash), fed in pieces of any size.
class TBlake2b {
 public:
  TBlake2b();
  void Update(const void* data, size_t size);
  // 64 lowercase hexadecimal digits; the object is spent after this.
  std::string FinalHex();

 private:
  crypto_generichash_state State;
};

// BLAKE2b-256 of the file's contents, read through system, as 64 lowercase hexadecimal digits.
// Raises EFOpenError when the file cannot be opened, EReadError when it cannot be read.
std::string Blake2bFileHex(platform::ISystem& system, const std::string& path);
