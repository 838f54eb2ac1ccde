#include "tools/publish/verify/PackageSource.h"

#include "engine/ServedUrl.h"
#include "platform/files.h"
#include "tools/publish/verify/HttpStream.h"
#include "util/Exceptions.h"

namespace {

bool IsHttpUrl(const std::string& target) {
  return target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0;
}

}  // namespace

// A folder, or an http:// or https:// URL. Raises EInOutError for a folder that is not there.
TPackageSource::TPackageSource(const std::string& target, unsigned codePage)
    : Url(IsHttpUrl(target)), Base(target), CodePage(codePage) {
  if (Url && Base.back() != '/') Base += '/';
  if (!Url && !platform::FolderExists(Base))
    throw EInOutError("PATCH_DIR \"" + Base + "\" is no folder");
}

// The file at the listed path (the code page's bytes, "\" between folders) or, in a folder, at
// the local path; null when a folder has no such file. Over a URL, the response's Cache-Control
// goes to cacheControl, if given. Raises EFetchError.
std::unique_ptr<TStream> TPackageSource::Open(const std::string& listed, const std::string& local,
                                              std::string* cacheControl) const {
  if (Url) {
    auto stream = std::make_unique<THttpStream>(ServedUrl(Base, listed, CodePage));
    if (cacheControl) *cacheControl = stream->Header("Cache-Control");
    return stream;
  }
  const std::string path = Base + "/" + local;
  if (!platform::FileExists(path)) return nullptr;
  return std::make_unique<TFileStream>(path, platform::FileMode::OpenReadDenyWrite);
}
