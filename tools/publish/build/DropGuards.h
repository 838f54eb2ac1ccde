/*
 * Declares the comparison of the served list with a planned release; key is null when nothing
 * signs it.
 */
#pragma once

#include <string>
#include <vector>

#include "engine/Minisign.h"
#include "tools/publish/CommandLine.h"
#include "tools/publish/build/Jobs.h"
#include "tools/publish/common/FileList.h"

std::vector<std::string> Drops(const FileList& served, const std::vector<Job>& jobs,
                               const BuildOptions& options, const TSecretKey* key);
