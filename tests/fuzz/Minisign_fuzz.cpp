// minisign's keys and signatures, and the check of a signed list, over any text: every parser
// takes the whole input. They may only refuse it with ESignatureError. Encrypted secret keys are
// left out: scrypt would take seconds for each.
#include <string>

#include "engine/ListSignature.h"
#include "engine/Minisign.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The list package that the corpus's signatures sign with the keys of tests/keys, and the revision
// installed before it.
constexpr char kPackage[] = "Glintpost fuzz package\n";
constexpr int32_t kKnownRevision = 5;

template <typename Parse>
void Refusing(Parse parse) {
  try {
    parse();
  } catch (const ESignatureError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Text(data, size);
  Refusing([&] { ParsePublicKey(text); });
  Refusing([&] { ParsePublicKeyFile(text); });
  Refusing([&] { RevisionInComment(text); });
  Refusing([&] {
    if (SecretKeyIsEncrypted(text)) return;
    TSecretKey key;
    ParseSecretKeyFile(text, "", key);
  });
  Refusing([&] {
    const TSignature signature = ParseSignature(text);
    Refusing([&] { RevisionInComment(signature.TrustedComment); });
  });
  Refusing([&] {
    // The public key of tests/keys/list.pub.
    const int32_t revision = CheckListSignature(GLINTPOST_FUZZ_LIST_KEY, text, kPackage,
                                                sizeof kPackage - 1, kKnownRevision);
    fuzz::Check(revision >= kKnownRevision, "an accepted list is not older than the installed one");
    fuzz::Check(revision == RevisionInComment(ParseSignature(text).TrustedComment),
                "an accepted list has the revision its trusted comment names");
  });
  return 0;
}
