#pragma once

#include <string>

#include "engine/RunContext.h"
#include "engine/md5.h"

// Decompresses the package at packagePath into targetPath (created or emptied) and deletes the
// package, also after a failure (one that could not be opened as well: no run leaves it), showing
// the package's position on the file gauge as it goes. A package that ends before its bzip2 stream
// does raises once what it holds is extracted. Returns the digest of what it wrote, so that the
// file need not be read again to be checked.
TMD5Digest ExtractPackage(TRunContext& run, const std::string& packagePath,
                          const std::string& targetPath);
