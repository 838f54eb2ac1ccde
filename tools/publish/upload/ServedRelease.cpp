/*
 * Reads the list package of a served folder and checks that the files it names can be uploaded.
 * Each listed package goes through PackageProblem, which checks and converts its name, and then
 * FileProblem, which checks the kind, place and size of the file but not its content; deltas go to
 * FileProblem directly. Problems are gathered, so that one refusal names them all, and a release
 * is returned only when there are none.
 */
#include "tools/publish/upload/ServedRelease.h"

#include <algorithm>
#include <filesystem>

#include "engine/BZip2.h"
#include "engine/ListNames.h"
#include "engine/ListSignature.h"
#include "engine/Paths.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "tools/publish/build/History.h"
#include "tools/publish/common/ListReading.h"
#include "tools/publish/common/PublishErrors.h"
#include "tools/publish/common/Signing.h"
#include "tools/publish/common/Unpack.h"
#include "tools/publish/common/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// What is wrong with the served file package.Local of the folder, which should have
// package.Size bytes; empty when nothing is. A file that is really in the history store (at store)
// is never uploaded, whatever links lead to it.
std::string FileProblem(const std::string& folder, const fs::path& store,
                        const ServedPackage& package) {
  // Takes the place of exceptions, so that a failure becomes this file's problem and the other
  // files are still checked.
  std::error_code error;
  const fs::path path = platform::TextToPath(folder + "/" + package.Local);
  // Does not follow a link at the path itself, which is how one is noticed. When the status cannot
  // be read, the file counts as missing.
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::is_symlink(status)) return package.Local + ": a link, which is not uploaded";
  if (!fs::is_regular_file(status)) return package.Local + ": missing";
  // Resolves links in the folders above the file, which the test for a link does not see.
  const fs::path real = fs::canonical(path, error);
  if (error) return package.Local + ": " + error.message();
  // Compares whole path components, and the file is inside when all of the store's are matched:
  // for a store /srv/old, /srv/old/a is inside and /srv/older/a is not.
  if (std::mismatch(store.begin(), store.end(), real.begin(), real.end()).first == store.end())
    return package.Local + ": in the history store, which is never uploaded";
  const uintmax_t size = fs::file_size(path, error);
  if (error) return package.Local + ": " + error.message();
  if (size != package.Size)
    return package.Local + ": " + std::to_string(size) + " bytes, the list says " +
           std::to_string(package.Size);
  return "";
}

// What is wrong with the package of a listed entry, in its folder; empty when nothing is. Fills
// package in.
std::string PackageProblem(const std::string& folder, const fs::path& store, const ListEntry& entry,
                           bool self, unsigned codePage, ServedPackage& package) {
  if (self ? !IsPlainFileName(entry.Name) : !IsPlainRelativePath(entry.Name))
    return entry.Name + ": no plain " + (self ? "file name" : "relative path") +
           ", which the launcher refuses";
  // Local is the name for opening the file here, Remote the same name in UTF-8; the two can differ
  // beyond ASCII.
  if (!platform::FromCodePage(entry.Name, codePage, package.Local) ||
      !platform::ToUtf8(entry.Name, codePage, package.Remote))
    return entry.Name + ": the name is no text in code page " + std::to_string(codePage);
  // Must follow the conversion: in some double-byte code pages the byte of a backslash can be the
  // second half of a character.
  std::replace(package.Local.begin(), package.Local.end(), '\\', '/');
  std::replace(package.Remote.begin(), package.Remote.end(), '\\', '/');
  package.Local += ".bz2";
  package.Remote += ".bz2";
  package.Size = entry.PackageSize;
  return FileProblem(folder, store, package);
}

}  // namespace

ServedRelease ReadServedRelease(const std::string& folder, unsigned codePage) {
  if (!platform::FolderExists(folder)) throw EInOutError("\"" + folder + "\" is no folder");
  const std::string listPath = folder + "/" + kListPackage;
  if (!platform::FileExists(listPath))
    throw ERefused({std::string(kListPackage) + ": missing, so \"" + folder +
                    "\" is no served folder (glintpost-publish build makes one)"});
  ServedRelease release;
  // The list is unpacked from these bytes and not read again, so what was checked is what the
  // release carries.
  release.ListPackage = ReadSmallFile(listPath, "the list package", kLargestSignedList);
  release.Signed = platform::FileExists(listPath + kListSignatureSuffix);
  std::vector<std::string> problems;
  FileList list;
  try {
    TBytesStream stream(release.ListPackage);
    list = ReadListPackage(stream, problems);
  } catch (const EBZip2Error& e) {
    // Without a readable list there is nothing to check the folder against, so this refusal does
    // not wait for other problems.
    throw ERefused({std::string(kListPackage) + ": " + DamageText(e.Message, false)});
  }
  // Done before the files are checked, so that only problems of the list itself get its name in
  // front.
  for (std::string& problem : problems) problem = std::string(kListName) + " " + problem;
  release.Revision = list.Revision;
  // The store's real path, where links lead; as named when it cannot be resolved.
  const fs::path named = platform::TextToPath(HistoryFolder(folder));
  std::error_code error;
  // FileProblem compares with resolved paths, so the store must be resolved too. The weak form
  // also accepts a store that does not exist.
  fs::path store = fs::weakly_canonical(named, error);
  if (error) store = named;
  // Points into list, which must not change while this is in use. The flag marks the Self entry,
  // whose name may not contain folders.
  std::vector<std::pair<const ListEntry*, bool>> entries;
  if (list.Self) entries.emplace_back(&*list.Self, true);
  for (const auto* section : {&list.Critical, &list.Normal})
    for (const ListEntry& entry : *section) entries.emplace_back(&entry, false);
  for (const auto& [entry, self] : entries) {
    ServedPackage package;
    const std::string problem = PackageProblem(folder, store, *entry, self, codePage, package);
    if (problem.empty())
      release.Packages.push_back(package);
    else
      problems.push_back(problem);
  }
  for (const DeltaEntry& delta : list.Deltas) {
    const std::string path = DeltaPath(delta);
    // A delta's path serves for both the local and the remote name, without a conversion from the
    // code page.
    const ServedPackage served{path, path, delta.Size};
    const std::string problem = FileProblem(folder, store, served);
    if (problem.empty())
      release.Deltas.push_back(served);
    else
      problems.push_back(problem);
  }
  if (!problems.empty()) throw ERefused(problems);
  return release;
}
