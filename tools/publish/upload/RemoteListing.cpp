/*
 * Turns the CSV listing into a map from path to size and MD5, and raises EConvertError at the
 * first record that does not fit. CsvReader goes through the text once: Record collects fields up
 * to a line end, and Plain or Quoted takes each one and leaves At just behind it. AtEnd must be
 * checked before each Record, which expects one to be there.
 */
#include "tools/publish/upload/RemoteListing.h"

#include <algorithm>
#include <vector>

#include "tools/publish/common/WholeFile.h"
#include "util/Exceptions.h"
#include "util/Numbers.h"

namespace {

// Reads CSV records field by field, quoted or not, counting lines.
class CsvReader {
 public:
  explicit CsvReader(const std::string& text) : Text(text) {}

  bool AtEnd() const { return At == Text.size(); }
  size_t Line() const { return LineNumber; }

  std::vector<std::string> Record() {
    std::vector<std::string> fields;
    for (;;) {
      fields.push_back(Text[At] == '"' ? Quoted() : Plain());
      // The last record needs its line end too, so a listing cut off within a line is refused.
      if (At == Text.size()) throw Refusal("has no line end");
      const char next = Text[At++];
      if (next == '\n') break;
      if (next != ',') throw Refusal("has text after a quoted field");
    }
    ++LineNumber;
    return fields;
  }

  EConvertError Refusal(const std::string& why) const {
    return EConvertError("line " + std::to_string(LineNumber) + " " + why);
  }

 private:
  std::string Plain() {
    const size_t end = Text.find_first_of(",\n\"", At);
    if (end != std::string::npos && Text[end] == '"') throw Refusal("has a quote in a plain field");
    const size_t stop = end == std::string::npos ? Text.size() : end;
    std::string field = Text.substr(At, stop - At);
    At = stop;
    return field;
  }

  std::string Quoted() {
    std::string field;
    for (++At;; ++At) {
      if (At == Text.size()) throw Refusal("has a quote that is not closed");
      const char c = Text[At];
      // A quote closes the field unless another follows it: "a""b" gives a"b.
      if (c == '"' && (At + 1 == Text.size() || Text[At + 1] != '"')) break;
      if (c == '"') ++At;  // a quote, doubled
      if (c == '\n') ++LineNumber;
      field += c;
    }
    ++At;
    return field;
  }

  // Only a reference, so the text must outlive the reader.
  const std::string& Text;
  size_t At = 0;
  size_t LineNumber = 1;
};

}  // namespace

std::map<std::string, RemoteFile> ParseRemoteListing(const std::string& csv) {
  std::map<std::string, RemoteFile> files;
  CsvReader reader(csv);
  while (!reader.AtEnd()) {
    // Taken before Record moves on, so that a refusal names the line where the record starts, even
    // when a quoted path spans several.
    const size_t line = reader.Line();
    const std::vector<std::string> fields = reader.Record();
    auto refuse = [&](const std::string& why) {
      return EConvertError("line " + std::to_string(line) + " " + why);
    };
    if (fields.size() != 3) throw refuse("is not PATH,SIZE,MD5");
    const std::string& path = fields[0];
    RemoteFile file;
    // Nineteen digits stay below 2^64, so a size cannot overflow. "-1" is accepted too and means
    // kUnknownSize.
    if (const auto size = fields[1].size() <= 19 ? ParseInteger<uint64_t>(fields[1]) : std::nullopt)
      file.Size = *size;
    else if (fields[1] != "-1")
      throw refuse("has no size");
    if (!fields[2].empty() && !IsDigestHex(fields[2])) throw refuse("has no MD5");
    file.Md5 = fields[2];
    if (path.empty()) throw refuse("has no path");
    if (!files.emplace(path, file).second) throw refuse("names a file again");
  }
  return files;
}
