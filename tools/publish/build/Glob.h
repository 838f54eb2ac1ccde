#pragma once

#include <string>
#include <vector>

// A pattern over relative paths, "/" or "\" between segments: "*" stands for any run of
// characters and "?" for any one byte within a segment, a segment "**" for any number of
// segments. Letters match in either case, as Windows names do.
class TGlob {
 public:
  explicit TGlob(const std::string& pattern);

  bool Matches(const std::string& path) const;
  const std::string& Pattern() const { return Text; }

 private:
  std::string Text;
  std::vector<std::string> Segments;
};
