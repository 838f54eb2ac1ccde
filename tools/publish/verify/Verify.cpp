#include "tools/publish/verify/Verify.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "engine/BZip2.h"
#include "engine/Blake2b.h"
#include "engine/ListNames.h"
#include "engine/ListSignature.h"
#include "engine/Minisign.h"
#include "engine/Paths.h"
#include "engine/ServedUrl.h"
#include "engine/md5.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "tools/publish/build/History.h"
#include "tools/publish/common/DeltaCheck.h"
#include "tools/publish/common/FolderLock.h"
#include "tools/publish/common/ListReading.h"
#include "tools/publish/common/Parallel.h"
#include "tools/publish/common/Progress.h"
#include "tools/publish/common/Signing.h"
#include "tools/publish/common/Unpack.h"
#include "tools/publish/common/WholeFile.h"
#include "tools/publish/verify/CacheControl.h"
#include "tools/publish/verify/HttpStream.h"
#include "tools/publish/verify/PackageSource.h"
#include "tools/publish/verify/UnlistedFiles.h"
#include "util/Ascii.h"
#include "util/Misc.h"

namespace {

// Said of bytes served over a URL that are not those listed.
const char kStaleHint[] = " (it may be an old copy that a cache keeps)";

// All of the stream; ESignatureError past limit bytes.
std::string ReadAll(TStream& stream, size_t limit, const std::string& name) {
  std::string bytes = platform::ReadUpTo(limit, [&](char* into, size_t count) {
    return static_cast<size_t>(stream.Read(into, static_cast<int32_t>(count)));
  });
  if (bytes.size() > limit)
    throw ESignatureError(name + " has more than " + std::to_string(limit) + " bytes");
  return bytes;
}

// The problem of a file that could not be fetched, named by its path.
std::string FetchProblem(const std::string& path, const EFetchError& e) {
  return path + ": cannot fetch " + e.Url + ": " + e.Reason;
}

// What is wrong with the list package's signature: none when key signed it for revision.
std::vector<std::string> SignatureProblems(const TPackageSource& source, const TPublicKey& key,
                                           const std::string& package, int32_t revision) {
  const std::string& name = kListSignature;
  const std::string stale = source.IsUrl() ? kStaleHint : "";
  std::vector<std::string> problems;
  try {
    std::string cacheControl;
    const std::unique_ptr<TStream> stream = source.Open(name, name, &cacheControl);
    if (!stream) return {name + ": missing (the list is not signed)"};
    if (source.IsUrl() && !KeepsCachesAsking(cacheControl))
      problems.push_back(CacheProblem(name, cacheControl));
    const TSignature signature = ParseSignature(ReadAll(*stream, kLargestListSignature, "it"));
    VerifySignature(key, signature, package.data(), package.size());
    const int32_t signedRevision = RevisionInComment(signature.TrustedComment);
    if (signedRevision != revision)
      problems.push_back(name + ": its trusted comment names revision " +
                         std::to_string(signedRevision) + ", the list is revision " +
                         std::to_string(revision) + stale);
  } catch (const ESignatureError& e) {
    problems.push_back(name + ": " + e.Message + stale);
  } catch (const EFetchError& e) {
    problems.push_back(FetchProblem(name, e));
  }
  return problems;
}

struct Entry {
  ListEntry Listed;
  bool Self = false;
};

// The problems of the entry's package; uncached is set for one served without Cache-Control:
// no-cache.
std::vector<std::string> CheckEntry(const TPackageSource& source, const Entry& entry,
                                    unsigned codePage, bool& uncached) {
  const ListEntry& listed = entry.Listed;
  std::string path;
  const bool decoded = platform::FromCodePage(listed.Name, codePage, path);
  std::replace(path.begin(), path.end(), '\\', '/');
  std::vector<std::string> problems;
  auto problem = [&](const std::string& text) {
    problems.push_back((decoded ? path : listed.Name) + ": " + text);
  };
  if (entry.Self ? !IsPlainFileName(listed.Name) : !IsPlainRelativePath(listed.Name)) {
    problem(entry.Self ? "no plain file name: the launcher refuses to update itself from it"
                       : "no plain relative path: the launcher skips it");
    return problems;
  }
  if (!decoded) {
    problem("the name is no text in code page " + std::to_string(codePage));
    return problems;
  }
  TMD5Context digest;
  std::string damage;
  uint64_t size = 0;
  try {
    std::string cacheControl;
    const std::unique_ptr<TStream> package =
        source.Open(listed.Name + ".bz2", path + ".bz2", &cacheControl);
    if (!package) {
      problem("the package " + path + ".bz2 is missing");
      return problems;
    }
    uncached = source.IsUrl() && !KeepsCachesAsking(cacheControl);
    try {
      Unpack(*package, [&](const char* data, size_t count) { digest.Update(data, count); });
    } catch (const EBZip2Error& e) {
      damage = DamageText(e.Message, source.IsUrl());
    }
    // A damaged package is read to its end too, for its size.
    char rest[65536];
    while (package->Read(rest, sizeof rest) > 0) {
    }
    size = static_cast<uint64_t>(package->GetPosition());
  } catch (const EFetchError& e) {
    // Whatever came of the package says nothing about what is served.
    return {FetchProblem(path, e)};
  }
  if (size != listed.PackageSize)
    problem("the package has " + std::to_string(size) + " bytes, the list says " +
            std::to_string(listed.PackageSize));
  if (!damage.empty()) {
    problem("the package is no clean bzip2 stream: " + damage);
  } else {
    const std::string hex = DigestToHex(digest.Final());
    if (hex != listed.Md5)
      problem("the contents have MD5 " + hex + ", the list says " + listed.Md5 +
              (source.IsUrl() ? kStaleHint : ""));
  }
  return problems;
}

// The problems of a delta the list names: it must be there, of the listed size and BLAKE2b digest
// and, where its base is at hand (base not empty), make the new contents of it. applied tells
// whether that was checked and held.
std::vector<std::string> CheckDelta(const TPackageSource& source, const DeltaEntry& delta,
                                    const std::string& base, bool& applied) {
  const std::string path = DeltaPath(delta);
  std::vector<std::string> problems;
  TBlake2b digest;
  uint64_t size = 0;
  try {
    const std::unique_ptr<TStream> stream = source.Open(ReplaceAll(path, "/", "\\"), path);
    if (!stream) return {path + ": missing"};
    char piece[65536];
    for (int32_t got; (got = stream->Read(piece, sizeof piece)) > 0; size += got)
      digest.Update(piece, static_cast<size_t>(got));
  } catch (const EFetchError& e) {
    return {FetchProblem(path, e)};
  }
  const std::string stale = source.IsUrl() ? kStaleHint : "";
  if (size != delta.Size)
    problems.push_back(path + ": " + std::to_string(size) + " bytes, the list says " +
                       std::to_string(delta.Size) + stale);
  else if (const std::string hex = digest.FinalHex(); hex != delta.Blake2b)
    problems.push_back(path + ": its BLAKE2b digest is " + hex + ", the list says " +
                       delta.Blake2b + stale);
  if (!problems.empty() || base.empty() || source.IsUrl()) return problems;
  std::string why;
  applied = DeltaMakes(source.Folder() + "/" + path, base, delta.NewMd5, why);
  if (!applied) problems.push_back(path + ": it does not make the new contents (" + why + ")");
  return problems;
}

}  // namespace

// Checks the list in options.Target, a folder or an http:// or https:// URL, and every package it
// names: one clean bzip2 stream of the listed size whose contents have the listed digest. A
// package that cannot be fetched is a problem, saying why. In a folder, every file that the list
// does not name is reported as unlisted (a stray package, a publish's leftover). Over a URL, a
// list or signature served without Cache-Control: no-cache is a problem, and with
// options.ExpectedList a list package of another MD5. Raises EInOutError when the folder or the
// server cannot be reached.
VerifySummary Verify(const VerifyOptions& options, bool showProgress) {
  const std::optional<TPublicKey> key =
      options.PublicKey.empty() ? std::nullopt
                                : std::optional<TPublicKey>(LoadPublicKey(options.PublicKey));
  const TPackageSource source(options.Target, options.CodePage);
  VerifySummary summary;
  FileList list;
  try {
    std::string cacheControl;
    const std::unique_ptr<TStream> package = source.Open(kListPackage, kListPackage, &cacheControl);
    if (!package) {
      summary.Problems.push_back(std::string(kListPackage) + ": missing");
      return summary;
    }
    const std::string bytes = ReadAll(*package, std::string::npos, kListPackage);
    if (source.IsUrl() && !KeepsCachesAsking(cacheControl))
      summary.Problems.push_back(CacheProblem(kListPackage, cacheControl));
    if (const std::string md5 = BytesDigestHex(bytes);
        !options.ExpectedList.empty() && md5 != options.ExpectedList)
      summary.Problems.push_back(
          std::string(kListPackage) + ": the list served has MD5 " + md5 + ", the one uploaded " +
          options.ExpectedList +
          " (a cache may keep an old copy, or another upload has run since)");
    std::vector<std::string> problems;
    TBytesStream memory(bytes);
    list = ReadListPackage(memory, problems);
    if (key) {
      const auto signature = SignatureProblems(source, *key, bytes, list.Revision);
      summary.Problems.insert(summary.Problems.end(), signature.begin(), signature.end());
      if (signature.empty())
        summary.Signature =
            VerifySummary::GoodSignature{KeyNumberText(key->KeyNumber), list.Revision};
    }
    for (const std::string& problem : problems)
      summary.Problems.push_back(std::string(kListName) + " " + problem);
  } catch (const EBZip2Error& e) {
    summary.Problems.push_back(std::string(kListPackage) + ": " +
                               DamageText(e.Message, source.IsUrl()));
    return summary;
  } catch (const EFetchError& e) {
    if (!e.Answered) throw;  // no server to verify
    summary.Problems.push_back(FetchProblem(kListPackage, e));
    return summary;
  }

  std::vector<Entry> entries;
  if (list.Self) entries.push_back({*list.Self, true});
  for (const auto* section : {&list.Critical, &list.Normal})
    for (const ListEntry& listed : *section) entries.push_back({listed, false});
  uint64_t totalBytes = 0;
  for (const Entry& entry : entries) totalBytes += entry.Listed.PackageSize;
  TProgress progress(entries.size(), totalBytes);
  std::vector<std::vector<std::string>> problems(entries.size());
  std::vector<char> uncached(entries.size(), 0);
  RunParallel(
      entries.size(), options.Jobs,
      [&](size_t i) {
        bool noCache = false;
        problems[i] = CheckEntry(source, entries[i], options.CodePage, noCache);
        uncached[i] = noCache;
        progress.Add(entries[i].Listed.PackageSize);
      },
      [&] {
        if (showProgress) progress.Show();
      });
  if (showProgress) progress.Finish();
  // Locally, the bases are the history store's versions beside the folder.
  const std::string versions = source.IsUrl() ? "" : HistoryFolder(source.Folder()) + "/versions/";
  std::vector<std::vector<std::string>> deltaProblems(list.Deltas.size());
  std::vector<char> applied(list.Deltas.size(), 0);
  RunParallel(
      list.Deltas.size(), options.Jobs,
      [&](size_t i) {
        const std::string base = versions + list.Deltas[i].BaseMd5;
        bool held = false;
        deltaProblems[i] =
            CheckDelta(source, list.Deltas[i],
                       !versions.empty() && platform::FileExists(base) ? base : "", held);
        applied[i] = held;
      },
      [] {});
  for (const auto& found : deltaProblems) problems.push_back(found);
  summary.Deltas = list.Deltas.size();
  summary.DeltasApplied = static_cast<size_t>(std::count(applied.begin(), applied.end(), 1));
  for (const auto& found : problems)
    summary.Problems.insert(summary.Problems.end(), found.begin(), found.end());
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string path;
    if (uncached[i] && platform::ToUtf8(entries[i].Listed.Name, options.CodePage, path))
      summary.Uncached.push_back(ReplaceAll(path, "\\", "/") + ".bz2");
  }
  summary.Packages = entries.size();
  // A served folder has no listing over HTTP: only a local one is looked through.
  if (!source.IsUrl()) {
    std::set<std::string> expected = {kListName, kListPackage, kListSignature, kPublishLockName};
    for (const Entry& entry : entries) {
      std::string path;
      if (platform::FromCodePage(entry.Listed.Name, options.CodePage, path))
        expected.insert(ReplaceAll(path, "\\", "/") + ".bz2");
    }
    for (const DeltaEntry& delta : list.Deltas) expected.insert(DeltaPath(delta));
    FindUnlisted(platform::TextToPath(source.Folder()), "", expected, summary.Unlisted);
  }
  return summary;
}
