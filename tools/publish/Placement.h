#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

// What one publish writes into the patch folder: temporary files, each then put in place of the
// file it replaces, and a last one that switches clients to the new release. Until that last one
// is in place, the object undoes everything when it goes: it removes the temporary files, puts
// back every file that was replaced and removes every file that is new, so that a failure
// part-way leaves the patch folder as it was.
class TPlacement {
 public:
  TPlacement() = default;
  TPlacement(const TPlacement&) = delete;
  TPlacement& operator=(const TPlacement&) = delete;
  ~TPlacement();

  // A temporary file about to be written; from any thread.
  void AddTemporary(const std::string& path);
  void PutInPlace(const std::string& temporary, const std::string& target);
  // The last file in place: nothing is undone any more, and the replaced files are removed.
  void Finish(const std::string& temporary, const std::string& target);

 private:
  struct Placed {
    std::string Target;
    bool Replaced = false;  // its old file is kept beside it until Finish
  };

  std::mutex Lock;
  std::set<std::string> Temporaries;
  std::vector<Placed> Done;
};
