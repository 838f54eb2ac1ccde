#pragma once

#include <cstddef>
#include <string_view>

namespace minisign {

// Starts libsodium, which signing, secret keys and its guarded memory need. Raises
// ESignatureError.
void StartSodium();

}  // namespace minisign

// Bytes that must not outlive their use, such as a password or the text of a secret key file. They
// live in libsodium's guarded memory (kept out of swap where the system allows it), are never
// moved, copied or grown past the capacity they were made with, and are wiped when the object goes.
class TSecretBytes {
 public:
  // Raises ESignatureError when the memory cannot be had.
  explicit TSecretBytes(size_t capacity);
  ~TSecretBytes();
  TSecretBytes(const TSecretBytes&) = delete;
  TSecretBytes& operator=(const TSecretBytes&) = delete;

  // Room for Capacity() bytes, of which the first Size() count.
  char* Data() { return Bytes; }
  size_t Size() const { return Length; }
  size_t Capacity() const { return Room; }
  std::string_view View() const { return {Bytes, Length}; }
  // Appends size bytes; false, appending nothing, when they do not fit.
  bool Append(const char* data, size_t size);
  // Sets the size, after the bytes were written to Data(), or to drop the end, which is wiped.
  void Resize(size_t size);

 private:
  char* Bytes;
  size_t Room;
  size_t Length = 0;
};
