#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"

struct VerifySummary {
  size_t Packages = 0;
  size_t Deltas = 0;         // listed in [deltas], each checked
  size_t DeltasApplied = 0;  // of those, found to make their new contents of a base at hand
  std::vector<std::string> Problems;  // each names the path concerned
  // Files of a served folder that the list does not name: no launcher fetches them, so they are
  // reported without failing the verification (a killed publish may leave some).
  std::vector<std::string> Unlisted;
  // With a key whose signature of the list holds: its key ID (16 hex digits, as minisign writes
  // it) and the list's revision, which the signature vouches for.
  struct GoodSignature {
    std::string KeyId;
    int32_t Revision = 0;
  };
  std::optional<GoodSignature> Signature;
  // Over a URL, the packages served without Cache-Control: no-cache, a warning: a cache may keep
  // an old copy of one that a later release changes, which launchers refuse at its digest.
  std::vector<std::string> Uncached;
};

VerifySummary Verify(const VerifyOptions& options, bool showProgress);
