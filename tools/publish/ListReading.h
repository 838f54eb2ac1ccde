#pragma once

#include <string>
#include <vector>

#include "tools/publish/FileList.h"
#include "util/Stream.h"

// The list in the list package that package holds, read as the launcher reads it: revision,
// [self] and the files sections (hosts are left out). Lines that are not what a list holds go
// to problems, which name their section. Raises EBZip2Error as Unpack does.
FileList ReadListPackage(TStream& package, std::vector<std::string>& problems);
