#pragma once

#include <string>
#include <vector>

#include "tools/publish/CommandLine.h"
#include "tools/publish/build/ReleaseScan.h"

// The name that the list gives the release file at path ("/" between segments, as the file
// functions take it): its segments joined with "\" and written in the Windows code page
// codePage. Empty, with the reason in problem, for a name that the launcher would skip or could
// not install (PathProblem, also for the name as written in the code page).
std::string ListName(const std::string& path, unsigned codePage, std::string& problem);

// Why the release file at path would take the name of a file or folder that the launcher makes
// at the top of the installation (OwnFileClash); empty when it would not. self: the launcher's
// file (--self), empty when there is none; backups: the launchers keep backups.
std::string LauncherFileClash(const std::string& path, const std::string& self, bool backups);

// One problem for every group of paths that Windows would take for the same file or folder
// because they differ only in the case of letters.
std::vector<std::string> CaseClashes(const std::vector<std::string>& paths);

// The list names of the release files, in their order, or ERefused naming every file that cannot
// be published under its name.
std::vector<std::string> NamesToPublish(const std::vector<ReleaseFile>& files,
                                        const BuildOptions& options);
