// The list reader over any file: every read that a run makes, each entry split and its fields
// taken as the run takes them. A list index error (a line short of fields) and a conversion error
// (a number that is none) are what a run fails with on a bad list; anything else is a finding.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/LstFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

namespace {

// The list file of this process in the system's temporary folder, removed at exit.
class TListPath {
 public:
  TListPath()
      : Path(std::filesystem::temp_directory_path() /
             ("glintpost-fuzz-" + std::to_string(getpid()) + ".lst")) {}
  ~TListPath() { std::filesystem::remove(Path); }

  void Write(const uint8_t* data, size_t size) {
    std::ofstream(Path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  const std::filesystem::path Path;
};

// The settings value under key, converted to a number as the run converts it.
void ReadNumber(TListFile& list, const std::string& key) {
  try {
    StrToInt(list.ReadValue("settings", key));
  } catch (const EStringListError&) {
  } catch (const EConvertError&) {
  }
}

// What the reader promises of a section: "FAIL" alone, or non-empty lines, trimmed, that hold no
// line end and nothing of what follows an end-of-file byte.
TStringList ReadSection(TListFile& list, const std::string& name) {
  TStringList lines = list.ReadSection(name);
  fuzz::Check(lines.Count() > 0, "a section list is never empty");
  for (const std::string& line : lines) {
    fuzz::Check(!line.empty() && line == Trim(line), "section lines are trimmed, not empty");
    fuzz::Check(line.find_first_of("\r\n\x1a") == std::string::npos,
                "section lines hold no CR, LF or 1Ah");
  }
  return lines;
}

// The last count fields of a line as the run takes them, the last one read as a number when it is
// a package size.
void TakeFields(const std::string& line, int count, bool size) {
  try {
    const TStringList fields = SplitFields(line, "|");
    for (int i = 0; i < count; ++i)
      fuzz::Check(!fields[i].empty() && fields[i].find('|') == std::string::npos,
                  "fields are not empty and hold no |");
    if (size) StrToInt(fields[0]);
  } catch (const EStringListError&) {
  } catch (const EConvertError&) {
  }
}

// A section's entries as the run takes them; "FAIL" means there are none.
void TakeEntries(const TStringList& lines, int count, bool size) {
  if (lines[0] == "FAIL") return;
  for (const std::string& line : lines) TakeFields(line, count, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TListPath file;
  file.Write(data, size);
  TListFile list(file.Path.string());
  ReadNumber(list, "Rev");
  ReadNumber(list, "ModHosts");
  TakeEntries(ReadSection(list, "hosts"), 2, false);
  const TStringList self = ReadSection(list, "self");  // only its first line counts
  if (self[0] != "FAIL") TakeFields(self[0], 3, true);
  TakeEntries(ReadSection(list, "files_critical"), 3, true);
  TakeEntries(ReadSection(list, "files_normal"), 3, true);
  return 0;
}
