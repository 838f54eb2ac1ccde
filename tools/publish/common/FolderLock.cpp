#include "tools/publish/common/FolderLock.h"

#include "util/Exceptions.h"

// Tries once, without waiting. Raises EInOutError: busy(process) when another process holds the
// lock (its id, or "unknown" when that cannot be read), and a message naming the folder by its
// argument ("PATCH_DIR") when the lock file cannot be made.
TFolderLock::TFolderLock(const std::string& folder, const std::string& argument,
                         const std::function<std::string(const std::string& process)>& busy)
    : Lock(folder + "/" + kPublishLockName) {
  if (Lock.IsHeld()) return;
  const std::string holder = Lock.Holder();
  if (!Lock.HeldElsewhere())
    throw EInOutError("Cannot lock " + argument + " \"" + folder + "\": " + holder);
  throw EInOutError(busy(holder.empty() ? std::string("unknown") : holder));
}
