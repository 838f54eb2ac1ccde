#pragma once

#include <string>
#include <vector>

// An ordered list of texts whose indexing is checked: an index outside the list raises
// EStringListError, which ends an update run instead of reading past a short line.
class TStringList {
 public:
  void Add(std::string line) { Lines.push_back(std::move(line)); }
  int Count() const { return static_cast<int>(Lines.size()); }
  const std::string& operator[](int index) const;

  auto begin() const { return Lines.begin(); }
  auto end() const { return Lines.end(); }
  bool operator==(const TStringList&) const = default;

  std::vector<std::string> Lines;
};
