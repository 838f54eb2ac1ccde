/*
 * Ties a list package to a revision number. The signature must first prove to be the key's and to
 * cover the package's bytes; then the revision is read from the signed comment and compared with
 * the lowest one the caller accepts. The comment's writer and reader share a layout of
 * tab-separated fields, so a change to one needs the same change in the other. A refusal leaves as
 * an exception, never as a special return value.
 */
#include "engine/ListSignature.h"

#include <optional>

#include "engine/ListNames.h"
#include "engine/Minisign.h"
#include "util/Numbers.h"

std::string ListTrustedComment(int32_t revision, int64_t timestamp) {
  return "timestamp:" + std::to_string(timestamp) + "\tfile:" + kListPackage +
         "\trev:" + std::to_string(revision);
}

int32_t RevisionInComment(const std::string& comment) {
  const std::string prefix = "rev:";
  int found = 0;
  int32_t revision = 0;
  for (size_t start = 0; start <= comment.size();) {
    size_t end = comment.find('\t', start);
    if (end == std::string::npos) end = comment.size();
    const std::string field = comment.substr(start, end - start);
    start = end + 1;
    if (field.compare(0, prefix.size(), prefix) != 0) continue;
    const std::optional<int32_t> number = ParseInteger<int32_t>(field.substr(prefix.size()));
    if (!number) throw ESignatureError("the trusted comment's \"" + field + "\" is no revision");
    revision = *number;
    ++found;
  }
  if (found != 1)
    throw ESignatureError(found == 0 ? "the trusted comment names no revision (\"rev:N\")"
                                     : "the trusted comment names more than one revision");
  return revision;
}

int32_t CheckListSignature(const std::string& key, const std::string& signature,
                           const void* package, size_t size, int32_t knownRevision) {
  return CheckListSignature(ParsePublicKey(key), signature, package, size, knownRevision);
}

int32_t CheckListSignature(const TPublicKey& key, const std::string& signature, const void* package,
                           size_t size, int32_t knownRevision) {
  const TSignature parsed = ParseSignature(signature);
  // This must come before the comment is read: until it passes, the revision is just text that
  // anyone could have written.
  VerifySignature(key, parsed, package, size);
  const int32_t revision = RevisionInComment(parsed.TrustedComment);
  // An equal revision passes: with 7 known, 7 and 8 are accepted and 6 is refused.
  if (revision < knownRevision)
    throw ESignatureError("the list's revision " + std::to_string(revision) +
                          " is older than the installed revision " + std::to_string(knownRevision));
  return revision;
}
