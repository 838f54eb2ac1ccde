#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/verify/Verify.h"

struct UploadSummary {
  int32_t Revision = 0;
  bool DryRun = false;  // nothing was changed: the lists say what an upload would do
  size_t Packages = 0;  // named by the list, the self entry's included
  size_t Deltas = 0;    // named by its [deltas]
  // In the order sent: the changed packages and deltas, the signature, the list package ("/"
  // paths).
  std::vector<std::string> Sent;
  uint64_t SentBytes = 0;
  std::vector<std::string> Removed;  // packages and deltas whose grace period was up
  struct Waiting {
    std::string Path;
    int64_t Due = 0;  // seconds since 1970 from which an upload removes it
  };
  std::vector<Waiting> Kept;  // unlisted packages and deltas within their grace period
  std::vector<std::string> Warnings;
  std::optional<VerifySummary> Verified;  // with --verify
};

UploadSummary Upload(const UploadOptions& options, bool showProgress);
