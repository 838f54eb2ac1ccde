// The hosts merge over any lines and entries. Input: the entries, one a line, up to the first empty
// line; then the hosts file's lines. The merge may refuse an entry without two fields; otherwise
// the new content holds every line of the file in order, as it was or commented out, then one
// block of entries.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/HostsFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "util/Misc.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

// The lines of written content, each of which must end with CR LF.
std::vector<std::string> WrittenLines(const std::string& content) {
  fuzz::Check(content.size() >= 2 && content.compare(content.size() - 2, 2, "\r\n") == 0,
              "the content ends with CR LF");
  std::vector<std::string> lines = SplitLines(content.substr(0, content.size() - 1));
  for (std::string& line : lines) {
    fuzz::Check(!line.empty() && line.back() == '\r', "every line ends with CR LF");
    line.pop_back();
  }
  return lines;
}

// Kept as it was, or an active line commented out.
bool KeptOrCommented(const std::string& original, const std::string& written) {
  if (written == original) return true;
  return !original.empty() && original[0] != '#' && written == "#" + original;
}

void CheckBlock(std::vector<std::string>::const_iterator first,
                std::vector<std::string>::const_iterator last, const TStringList& entries) {
  fuzz::Check(last - first >= 3, "a written block holds an entry");
  fuzz::Check(*first == "#-------- Added by Vexbrook --------", "the block opens with its marker");
  fuzz::Check(*(last - 1) == "#-----------------", "the block closes with its end line");
  auto entry = entries.begin();
  for (auto line = first + 1; line != last - 1; ++line, ++entry) {
    entry = std::find_if(entry, entries.end(), [&](const std::string& candidate) {
      const TStringList fields = SplitFields(candidate, "|");
      return *line == fields[1] + "\t" + fields[0];
    });
    fuzz::Check(entry != entries.end(), "the block adds the entries in their order");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> input = SplitLines(fuzz::Text(data, size));
  const auto blank = std::find(input.begin(), input.end(), std::string());
  TStringList entries;
  entries.Lines.assign(input.begin(), blank);
  const std::vector<std::string> lines(blank == input.end() ? blank : blank + 1, input.end());

  std::string content;
  try {
    content = MergeHosts(lines, entries);
  } catch (const EStringListError&) {
    fuzz::Check(
        std::any_of(entries.begin(), entries.end(),
                    [](const std::string& entry) { return SplitFields(entry, "|").Count() < 2; }),
        "only an entry without two fields is refused");
    return 0;
  }
  if (content.empty()) return 0;
  const std::vector<std::string> written = WrittenLines(content);
  fuzz::Check(written.size() >= lines.size(), "no line of the file is lost");
  for (size_t i = 0; i < lines.size(); ++i)
    fuzz::Check(KeptOrCommented(lines[i], written[i]), "lines are kept or commented out");
  CheckBlock(written.begin() + static_cast<std::ptrdiff_t>(lines.size()), written.end(), entries);
  return 0;
}
