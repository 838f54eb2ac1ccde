#include "tools/publish/verify/Verify.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <system_error>

#include "engine/BZip2.h"
#include "engine/ListNames.h"
#include "engine/ListSignature.h"
#include "engine/Minisign.h"
#include "engine/Paths.h"
#include "engine/ServedUrl.h"
#include "engine/md5.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "tools/publish/common/FolderLock.h"
#include "tools/publish/common/ListReading.h"
#include "tools/publish/common/Parallel.h"
#include "tools/publish/common/Progress.h"
#include "tools/publish/common/Signing.h"
#include "tools/publish/common/Unpack.h"
#include "tools/publish/common/WholeFile.h"
#include "tools/publish/verify/HttpStream.h"
#include "util/Ascii.h"
#include "util/Misc.h"

namespace {

// Said of bytes served over a URL that are not those listed.
const char kStaleHint[] = " (it may be an old copy that a cache keeps)";

bool IsHttpUrl(const std::string& target) {
  return target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
}

// Whether Cache-Control has every cache ask the server before it hands out a copy: no-cache (not
// one that names header fields, which concerns only those) or no-store.
bool KeepsCachesAsking(const std::string& cacheControl) {
  for (size_t start = 0; start <= cacheControl.size();) {
    size_t end = cacheControl.find(',', start);
    if (end == std::string::npos) end = cacheControl.size();
    std::string directive = cacheControl.substr(start, end - start);
    start = end + 1;
    const size_t first = directive.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    directive = directive.substr(first, directive.find_last_not_of(" \t") + 1 - first);
    if (EqualIgnoringAsciiCase(directive, "no-cache") ||
        EqualIgnoringAsciiCase(directive, "no-store"))
      return true;
  }
  return false;
}

// The problem of the list or its signature served without Cache-Control: no-cache.
std::string CacheProblem(const std::string& name, const std::string& cacheControl) {
  return name + ": served without Cache-Control: no-cache (" +
         (cacheControl.empty() ? "it has no Cache-Control" : "Cache-Control: " + cacheControl) +
         "): caches may go on handing launchers an old list";
}

// Where the list and the packages are fetched from.
class TPackageSource {
 public:
  TPackageSource(const std::string& target, unsigned codePage)
      : Url(IsHttpUrl(target)), Base(target), CodePage(codePage) {
    if (Url && Base.back() != '/') Base += '/';
    if (!Url && !platform::FolderExists(Base))
      throw EInOutError("PATCH_DIR \"" + Base + "\" is no folder");
  }

  // The file at the listed path (the code page's bytes, "\" between folders) or, in a folder,
  // at the local path; null when a folder has no such file. Over a URL, the response's
  // Cache-Control goes to cacheControl, if given. Raises EFetchError.
  std::unique_ptr<TStream> Open(const std::string& listed, const std::string& local,
                                std::string* cacheControl = nullptr) const {
    if (Url) {
      auto stream = std::make_unique<THttpStream>(ServedUrl(Base, listed, CodePage));
      if (cacheControl) *cacheControl = stream->Header("Cache-Control");
      return stream;
    }
    const std::string path = Base + "/" + local;
    if (!platform::FileExists(path)) return nullptr;
    return std::make_unique<TFileStream>(path, platform::FileMode::OpenReadDenyWrite);
  }

  bool IsUrl() const { return Url; }
  const std::string& Folder() const { return Base; }

 private:
  bool Url;
  std::string Base;
  unsigned CodePage;
};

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

// What a folder's file that the list does not name is, by its name.
std::string UnlistedText(const std::string& path) {
  if (path.ends_with(".publish-tmp"))
    return "not named by the list: a temporary file of a publish that stopped part-way (or is "
           "running now)";
  if (path.ends_with(".publish-old"))
    return "not named by the list: a replaced package that a publish kept to put back, left "
           "when it stopped part-way (or is running now)";
  if (path.ends_with(".bz2"))
    return "not named by the list: a stray package (or one kept by --keep-old)";
  return "not named by the list";
}

// Every file below the folder that is not expected (paths with "/"), folders left out.
void FindUnlisted(const std::filesystem::path& folder, const std::string& relative,
                  const std::set<std::string>& expected, std::vector<std::string>& problems) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  std::vector<std::pair<std::string, fs::path>> found;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::string name;
    platform::PathToText(entries->path().filename(), name);
    found.emplace_back(relative.empty() ? name : relative + "/" + name, entries->path());
  }
  if (error) {
    std::string text;
    platform::PathToText(folder, text);
    throw EInOutError("Cannot read the folder \"" + text + "\": " + error.message());
  }
  std::sort(found.begin(), found.end());
  for (const auto& [path, native] : found) {
    if (fs::is_directory(fs::symlink_status(native, error)))
      FindUnlisted(native, path, expected, problems);
    else if (!expected.count(path))
      problems.push_back(path + ": " + UnlistedText(path));
  }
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
    FindUnlisted(platform::TextToPath(source.Folder()), "", expected, summary.Unlisted);
  }
  return summary;
}
