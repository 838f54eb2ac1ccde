#pragma once

#include <string>

#include "engine/RunContext.h"
#include "util/StringList.h"

// Installs every pending entry; returns the run's final status: empty when nothing was pending,
// "All the files have been updated" when every entry was installed, "Update Failed" otherwise.
std::string InstallFiles(TRunContext& run, const TStringList& pending);
// Removes the folder at path with all it holds; nothing happens when there is no such folder.
void DeleteFolder(platform::ISystem& system, const std::string& path);
