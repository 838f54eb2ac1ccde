#include "tests/TestKeys.h"

#include "engine/Minisign.h"
#include "tests/TestFiles.h"

std::string TestKeyFile(const std::string& name) {
  return FolderFromEnvironment("GLINTPOST_KEYS") + "/" + name;
}

std::string TestPublicKey(const std::string& name) {
  const std::string text = ReadFileBytes(TestKeyFile(name + ".pub"));
  const size_t start = text.find('\n') + 1;
  return text.substr(start, text.find('\n', start) - start);
}

std::string TestSignature(const std::string& name, const std::string& bytes,
                          const std::string& trustedComment) {
  TSecretKey key;
  ParseSecretKeyFile(ReadFileBytes(TestKeyFile(name + ".key")), "", key);
  return SignPrehashed(key, bytes.data(), bytes.size(), "test signature", trustedComment);
}
