#pragma once

#include "engine/RunContext.h"
#include "util/StringList.h"

// Queues in pending the entries of section whose files are missing or differ, and keeps the
// digest of each queued one that exists in the run's InstalledDigests. Raises for a line cut
// short, and for a queued entry whose size is no number.
void CheckFiles(TRunContext& run, const TStringList& section, TStringList& pending);
