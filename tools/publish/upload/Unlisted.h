#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// An upload removes a package or a delta only once no list it uploaded has named it for a while,
// since launchers may still follow the list before. The remote keeps a record of when each package
// was first found unlisted, in a file of ours beside the list.
constexpr char kUnlistedRecordName[] = ".publish-unlisted";

// When each package of the remote folder that the uploaded list does not name was first found so
// ("/" paths below the folder, seconds since 1970).
using UnlistedSince = std::map<std::string, int64_t>;

// Whether a path below the remote folder is one that an upload may remove: a delta
// ("deltas/NEW-BASE.gpd"), or a package (".bz2"), not the list's, inside the folder ("/" between
// folders, none empty, "." or ".."), with no control character or "\".
bool IsRemovablePackage(const std::string& path);

// The record's text, read back from the remote and so checked strictly: raises EConvertError,
// naming the line, for anything but a record of removable packages.
UnlistedSince ParseUnlistedRecord(const std::string& text);
std::string UnlistedRecordText(const UnlistedSince& record);

struct RemovalPlan {
  std::vector<std::string> Remove;  // unlisted for keepSeconds or longer
  UnlistedSince Waiting;            // unlisted for less, kept until their time is up
};

// What to do with the files of the remote folder (remoteFiles) that are removable packages and
// not listed, at now: a package the record does not hold is unlisted from now on, and a time in
// the record later than now counts as now.
RemovalPlan PlanRemovals(const std::vector<std::string>& remoteFiles,
                         const std::set<std::string>& listed, const UnlistedSince& record,
                         int64_t now, int64_t keepSeconds);
