#include "tools/publish/build/ServedList.h"

#include <limits>

#include "engine/ListNames.h"
#include "engine/ListSignature.h"
#include "platform/files.h"
#include "tools/publish/common/ListReading.h"
#include "tools/publish/common/PublishErrors.h"
#include "tools/publish/common/WholeFile.h"
#include "util/Stream.h"

namespace {

constexpr int32_t kLastRevision = std::numeric_limits<int32_t>::max();

// Why the signature beside the served list does not vouch for it and its revision; empty when it
// does.
std::string Distrust(const TPublicKey& key, const std::string& package, const std::string& path,
                     const FileList* list, const std::string& failure) {
  if (!list) return "it cannot be read: " + failure;
  const std::string signaturePath = path + kListSignatureSuffix;
  if (!platform::FileExists(signaturePath)) return "it has no signature " + signaturePath;
  try {
    const int32_t signedRevision =
        CheckListSignature(key, ReadSmallFile(signaturePath, "signature", kLargestListSignature),
                           package.data(), package.size(), std::numeric_limits<int32_t>::min());
    if (list->Revision != signedRevision)
      return "its signature is for revision " + std::to_string(signedRevision) +
             ", the list says " + std::to_string(list->Revision);
  } catch (const Exception& e) {
    return e.Message;
  }
  return "";
}

}  // namespace

// The list that options.PatchDir serves, and the revision it is trusted to have: with a key
// (--sign), only one that the served signature vouches for, else EUsage asks for --rev. A list that
// cannot be read raises EInOutError unless --force publishes over it.
ServedList ReadServedList(const BuildOptions& options, const TSecretKey* key) {
  const std::string path = options.PatchDir + "/" + kListPackage;
  ServedList served;
  if (!platform::FileExists(path)) return served;
  std::string failure, package;
  try {
    package = ReadSmallFile(path, "published list", kLargestSignedList);
    TBytesStream stream(package);
    std::vector<std::string> problems;
    auto list = std::make_unique<FileList>(ReadListPackage(stream, problems));
    if (problems.empty())
      served.List = std::move(list);
    else
      failure = problems[0];
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (key) {
    const std::string distrust =
        Distrust(PublicKeyOf(*key), package, path, served.List.get(), failure);
    if (distrust.empty()) {
      served.Revision = served.List->Revision;
    } else if (!options.Revision) {
      throw EUsage("the published list \"" + path + "\" does not verify with the key of --sign (" +
                   distrust +
                   "), so its revision cannot be trusted: give the revision to publish with "
                   "--rev N, above the last one you published (launchers refuse a lower one)");
    }
  } else if (served.List) {
    served.Revision = served.List->Revision;
  }
  if (!failure.empty() && !options.Force)
    throw EInOutError("Cannot read the published list \"" + path + "\": " + failure +
                      " (--force publishes over it)");
  return served;
}

// The revision to publish: --rev, which may go below the served one only with --force and never
// with a key (launchers refuse a signed list that goes back), else one above the served one. The
// last revision there is is published only when --rev names it, since no list can follow it.
int32_t RevisionToPublish(const BuildOptions& options, const ServedList& served) {
  if (options.Revision) {
    const int32_t chosen = *options.Revision;
    if (!served.Revision || chosen >= *served.Revision) return chosen;
    const int32_t before = *served.Revision;
    if (!options.SecretKey.empty())
      throw EUsage("--rev " + std::to_string(chosen) + " is lower than the published revision " +
                   std::to_string(before) +
                   ": launchers refuse a signed list that goes back, so --force cannot publish "
                   "it; to roll back, publish the old release as a new revision (" +
                   std::to_string(before + 1) + " or higher)");
    if (!options.Force)
      throw EUsage("--rev " + std::to_string(chosen) + " is lower than the published revision " +
                   std::to_string(before) + " (--force publishes it anyway)");
    return chosen;
  }
  if (!served.Revision) return 1;
  const int32_t before = *served.Revision;
  if (before == kLastRevision)
    throw EUsage("the published revision " + std::to_string(before) + " is the highest there is");
  // A launcher that has installed the last revision can accept no list ever after.
  if (before + 1 == kLastRevision)
    throw EUsage("the next revision would be " + std::to_string(kLastRevision) +
                 ", the last there is: no list could ever follow it (--rev " +
                 std::to_string(kLastRevision) + " publishes it all the same)");
  return before + 1;
}

// Every entry the served list names, [self] included, by its listed name.
std::map<std::string, ListEntry> ServedEntries(const ServedList& served) {
  std::map<std::string, ListEntry> entries;
  if (!served.List) return entries;
  if (served.List->Self) entries[served.List->Self->Name] = *served.List->Self;
  for (const auto* section : {&served.List->Critical, &served.List->Normal})
    for (const ListEntry& entry : *section) entries[entry.Name] = entry;
  return entries;
}

// Whether list would say what the served one says, the revision apart, with no package made anew
// (packedAny false): then publishing only makes every launcher check every file again. --rev
// publishes anew all the same.
bool ChangesNothing(const FileList& list, bool packedAny, const ServedList& served,
                    const BuildOptions& options) {
  if (options.Revision || !served.List || !served.Revision || packedAny) return false;
  FileList same = *served.List;
  same.Revision = list.Revision;
  same.Deltas = list.Deltas;  // deltas only save bytes: they are made anew with the next release
  return ListText(same) == ListText(list);
}
