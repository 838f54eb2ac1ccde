#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct TPublicKey;

// The signature of the list package is "files.lst.bz2.minisig" beside it. Its trusted comment
// carries the list's revision as one of its tab-separated fields: "rev:" and the number.
constexpr char kListSignatureSuffix[] = ".minisig";
constexpr size_t kLargestListSignature = 16384;
// A signed list package is checked in memory: a larger one is refused.
constexpr int64_t kLargestSignedList = int64_t{1} << 28;

// The trusted comment that the publishing tool writes for a list of revision.
std::string ListTrustedComment(int32_t revision, int64_t timestamp);
// The revision that a trusted comment names. Raises ESignatureError when it names none, or more
// than one.
int32_t RevisionInComment(const std::string& comment);
// Checks a list package against its signature file's text with the public key (base64): a valid
// signature of key's, for a revision not below knownRevision. Returns that revision; raises
// ESignatureError.
int32_t CheckListSignature(const std::string& key, const std::string& signature,
                           const void* package, size_t size, int32_t knownRevision);
// As above, with the key parsed.
int32_t CheckListSignature(const TPublicKey& key, const std::string& signature, const void* package,
                           size_t size, int32_t knownRevision);
