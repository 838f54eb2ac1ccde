#include "engine/ListSignature.h"

#include <limits>

#include "engine/Minisign.h"

std::string ListTrustedComment(int32_t revision, int64_t timestamp) {
  return "timestamp:" + std::to_string(timestamp) +
         "\tfile:files.lst.bz2\trev:" + std::to_string(revision);
}

int32_t RevisionInComment(const std::string& comment) {
  const std::string prefix = "rev:";
  int found = 0;
  int64_t revision = 0;
  for (size_t start = 0; start <= comment.size();) {
    size_t end = comment.find('\t', start);
    if (end == std::string::npos) end = comment.size();
    const std::string field = comment.substr(start, end - start);
    start = end + 1;
    if (field.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string number = field.substr(prefix.size());
    const size_t digitsAt = !number.empty() && number[0] == '-' ? 1 : 0;
    bool digits = number.size() > digitsAt && number.size() - digitsAt <= 10;
    for (size_t i = digitsAt; i < number.size(); ++i)
      digits = digits && number[i] >= '0' && number[i] <= '9';
    if (digits) revision = std::stoll(number);
    if (!digits || revision < std::numeric_limits<int32_t>::min() ||
        revision > std::numeric_limits<int32_t>::max())
      throw ESignatureError("the trusted comment's \"" + field + "\" is no revision");
    ++found;
  }
  if (found != 1)
    throw ESignatureError(found == 0 ? "the trusted comment names no revision (\"rev:N\")"
                                     : "the trusted comment names more than one revision");
  return static_cast<int32_t>(revision);
}

int32_t CheckListSignature(const std::string& key, const std::string& signature,
                           const void* package, size_t size, int32_t knownRevision) {
  return CheckListSignature(ParsePublicKey(key), signature, package, size, knownRevision);
}

int32_t CheckListSignature(const TPublicKey& key, const std::string& signature, const void* package,
                           size_t size, int32_t knownRevision) {
  const TSignature parsed = ParseSignature(signature);
  VerifySignature(key, parsed, package, size);
  const int32_t revision = RevisionInComment(parsed.TrustedComment);
  if (revision < knownRevision)
    throw ESignatureError("the list's revision " + std::to_string(revision) +
                          " is older than the installed revision " + std::to_string(knownRevision));
  return revision;
}
