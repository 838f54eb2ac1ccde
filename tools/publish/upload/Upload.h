#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/Verify.h"

struct UploadSummary {
  int32_t Revision = 0;
  bool DryRun = false;  // nothing was changed: the lists say what an upload would do
  size_t Packages = 0;  // named by the list, the self entry's included
  // In the order sent: the changed packages, the signature, the list package ("/" paths).
  std::vector<std::string> Sent;
  uint64_t SentBytes = 0;
  std::vector<std::string> Removed;  // packages whose grace period was up
  struct Waiting {
    std::string Path;
    int64_t Due = 0;  // seconds since 1970 from which an upload removes it
  };
  std::vector<Waiting> Kept;  // unlisted packages within their grace period
  std::vector<std::string> Warnings;
  std::optional<VerifySummary> Verified;  // with --verify
};

// Uploads the served folder options.ServedDir to the rclone remote options.Remote, each step only
// once the one before has succeeded: the packages that the remote lacks or holds with another
// size or MD5, then the signature, then the list package (each with Cache-Control: no-cache), then
// the removal of the packages that no uploaded list has named for options.KeepRemoved seconds.
// A failed or killed upload leaves the remote serving the list it served, with every package it
// names (a package replaced in place apart); the next upload completes it. Holds the served
// folder's publish lock meanwhile. Raises ERefused (nothing sent) for a served folder that is not
// whole, EInOutError for a folder that cannot be read and for rclone's failures, with its reason.
// A dry run reads the remote, takes no lock and changes nothing.
UploadSummary Upload(const UploadOptions& options, bool showProgress);
