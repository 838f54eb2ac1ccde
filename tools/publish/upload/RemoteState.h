/*
 * Holds what one look at the remote folder found, so that an upload can compare its files with it.
 */
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/publish/upload/Rclone.h"
#include "tools/publish/upload/RemoteListing.h"
#include "tools/publish/upload/Unlisted.h"

// The remote folder as an upload finds it.
struct RemoteState {
  std::map<std::string, RemoteFile> Files;
  // Stays true when the record was read but could not be parsed; Record is then empty.
  bool HasRecord = false;
  std::string RecordText;  // as read, or empty
  UnlistedSince Record;
};

RemoteState ReadRemote(const TRclone& rclone, const std::string& remote,
                       std::vector<std::string>& warnings);
// A file listed without an MD5 is not held.
bool RemoteHolds(const RemoteState& remote, const std::string& name, uint64_t size,
                 const std::function<std::string()>& digest);
