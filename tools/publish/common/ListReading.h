#pragma once

#include <string>
#include <vector>

#include "tools/publish/common/FileList.h"
#include "util/Stream.h"

// The list in the list package that package holds, read as the launcher reads it: the settings,
// the hosts that ModHosts 1 merges, [self], the files sections and [deltas]. What would fail a
// launcher's run or is not what a list holds goes to problems, which name their section. Raises
// EBZip2Error as Unpack does.
FileList ReadListPackage(TStream& package, std::vector<std::string>& problems);
