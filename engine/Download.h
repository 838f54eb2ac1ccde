#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/BodyAhead.h"
#include "engine/RunContext.h"

// Fetches url into localPath, handing the bytes received so far to the file gauge after every
// chunk when reportProgress is set. A body longer than largest bytes ends after largest + 1, as
// one that broke off. A request the install pass opened ahead for url is taken. False only when
// the URL cannot be opened (nothing is written then); raises EInOutError when the local file
// cannot be created or written.
bool DownloadFile(TRunContext& run, const std::string& url, const std::string& localPath,
                  bool reportProgress, int64_t largest);

// What fetching an entry's package from the update hosts came to.
enum class TFetched {
  Nowhere,    // no host could be opened
  Refused,    // every package fetched was refused
  Installed,  // one was taken
};

// Fetches the package of the listed name into package from the update hosts in turn, the list's
// first, until take (which extracts and checks it) takes one. starting is called before each
// host's turn.
TFetched FetchPackage(TRunContext& run, const std::string& name, int32_t size,
                      const std::string& package, const std::function<void()>& starting,
                      const std::function<bool()>& take);

// The URL of the package of the listed path on the host at base; empty when the path is no text
// here.
std::string PackageUrl(const std::string& base, const std::string& path);
