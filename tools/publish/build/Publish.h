#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/ListChanges.h"

// Held in the served folder while a publish runs and removed at its end; one left by a killed
// publish blocks nothing, since the lock dies with its process.
constexpr char kPublishLockName[] = ".publish-lock";

struct PublishSummary {
  int32_t Revision = 0;    // when Unchanged, the served one
  bool Unchanged = false;  // the release is what is served: nothing was written
  bool DryRun = false;     // nothing was written: the figures say what a publish would do
  size_t Files = 0;        // listed, the self file included
  size_t Packed = 0;       // compressed afresh
  size_t Removed = 0;      // packages of files that left the release; not counted in a dry run
  ListChanges Changes;     // from the served list to the new one
  std::vector<std::string> Warnings;
};

// Publishes the release in options.ReleaseDir into options.PatchDir: packages, then the list and,
// with a key, its signature of exactly the bytes written. Raises ERefused (nothing written) for a
// release that the launcher could not install, EUsage for options that do not fit the published
// list (with a key, one whose signature does not verify), ESignatureError for a key that cannot
// be used, and EInOutError or EBZip2Error for a failure part-way, after removing its temporary
// files and undoing what it put in place: the published release stays as it was.
// Without --rev, a release that is what the served list and its packages already hold (and, with a
// key, whose served signature verifies) writes nothing. A dry run digests the files, packs none,
// takes no lock and writes nothing, but refuses what the publish would refuse.
PublishSummary Publish(const BuildOptions& options, bool showProgress);
