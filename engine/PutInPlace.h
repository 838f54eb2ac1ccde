#pragma once

#include <functional>
#include <string>

#include "engine/RunContext.h"
#include "engine/md5.h"

// Writes the listed path's new content through write and puts it in place of the installed file
// only when its digest is the listed one; false when it could not.
bool PutInPlace(TRunContext& run, const std::string& path, const std::string& digest,
                const std::function<TMD5Digest(const std::string& temporary)>& write);
