/*
 * Opens listed files from a local folder or a web server through one interface.
 */
#pragma once

#include <memory>
#include <string>

#include "util/Stream.h"

// Where the list and the packages are fetched from.
class TPackageSource {
 public:
  TPackageSource(const std::string& target, unsigned codePage);

  // Only a folder gives null for a missing file; a URL raises EFetchError.
  std::unique_ptr<TStream> Open(const std::string& listed, const std::string& local,
                                std::string* cacheControl = nullptr) const;

  bool IsUrl() const { return Url; }
  const std::string& Folder() const { return Base; }

 private:
  bool Url;
  std::string Base;
  unsigned CodePage;
};
