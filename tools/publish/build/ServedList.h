#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/Minisign.h"
#include "tools/publish/CommandLine.h"
#include "tools/publish/common/FileList.h"

// The list that clients see now, read once into memory: what is checked is what is used.
struct ServedList {
  // What it names, for the packages to keep and to remove; none when there is no list, or when it
  // cannot be read and force is set.
  std::unique_ptr<FileList> List;
  // The revision that the next one follows; none for a first publish, or, when signing, for a
  // list that its signature does not vouch for.
  std::optional<int32_t> Revision;
};

ServedList ReadServedList(const BuildOptions& options, const TSecretKey* key);
int32_t RevisionToPublish(const BuildOptions& options, const ServedList& served);
std::map<std::string, ListEntry> ServedEntries(const ServedList& served);
bool ChangesNothing(const FileList& list, bool packedAny, const ServedList& served,
                    const BuildOptions& options);
