#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"

struct VerifySummary {
  size_t Packages = 0;
  std::vector<std::string> Problems;  // each names the path concerned
};

// Checks the list in options.Target, a folder or an http:// URL, and every package it names:
// one clean bzip2 stream of the listed size whose contents have the listed digest. Raises
// EInOutError when the folder or the server cannot be reached.
VerifySummary Verify(const VerifyOptions& options, bool showProgress);
