#pragma once

#include <functional>
#include <string>

#include "platform/lock.h"

// Held in the served folder while a publish into it or an upload of it runs, and removed at its
// end; one left by a killed process blocks nothing, since the lock dies with its process.
constexpr char kPublishLockName[] = ".publish-lock";

// The served folder's lock: one publish into it or upload of it at a time.
class TFolderLock {
 public:
  TFolderLock(const std::string& folder, const std::string& argument,
              const std::function<std::string(const std::string& process)>& busy);

 private:
  platform::FileLock Lock;
};
