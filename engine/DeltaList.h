#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "util/StringList.h"

// A delta the list names: the served file that turns the file with one digest into the file with
// another.
struct TDelta {
  std::string NewDigest;   // MD5 text of the content it makes
  std::string BaseDigest;  // MD5 text of the content it applies to
  int32_t Size = 0;        // of the delta file, in bytes
  std::string Blake2b;     // of the delta file's bytes, 64 lowercase hexadecimal digits
};

// The deltas of the list's "deltas" section, looked up by the digest they make and the one they
// apply to.
class TDeltaList {
 public:
  TDeltaList() = default;
  explicit TDeltaList(const TStringList& section);

  // Null when the list names no such delta.
  const TDelta* Find(const std::string& newDigest, const std::string& baseDigest) const;
  size_t Count() const { return Deltas.size(); }

 private:
  std::map<std::pair<std::string, std::string>, TDelta> Deltas;
};

// The list name of the delta's served file, "deltas\<new>-<base>.gpd".
std::string DeltaName(const TDelta& delta);
