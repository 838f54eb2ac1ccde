#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/publish/common/TemporaryFile.h"

// What one publish writes into the patch folder: new files, each then put in place of the file it
// replaces, and a last one that switches clients to the new release. Until that last one is in
// place, the object undoes everything when it goes: it removes the new files not yet in place,
// puts back every file that was replaced and removes every file that is new, so that a failure
// part-way leaves the patch folder as it was.
class TPlacement {
 public:
  TPlacement() = default;
  TPlacement(const TPlacement&) = delete;
  TPlacement& operator=(const TPlacement&) = delete;
  ~TPlacement();

  // A new file for target, to be written and completed; from any thread. Raises EInOutError.
  TNewFile Create(const std::string& target);
  // Puts the completed file in place of its target in one step and closes it, keeping the file
  // that it replaces until Finish, which makes sure that the new name is on disk. A file still
  // open keeps its identity its own: a file closed before may be told from another by its
  // identity only until the system gives that identity to a new file. Raises EInOutError, also when
  // the file's temporary name or its target name another file than the one written: another program
  // put it there.
  void PutInPlace(TNewFile& file);
  // Puts the last file in place: nothing is undone any more, and the replaced files are removed.
  void Finish(TNewFile& file);

 private:
  struct Placed {
    std::string Target;
    bool Replaced = false;  // its old file is kept beside it until Finish
  };

  std::mutex Lock;
  std::set<std::string> Temporaries;
  std::vector<Placed> Done;
  std::set<std::string> ChangedFolders;  // new names there are not yet known to be on disk
};
