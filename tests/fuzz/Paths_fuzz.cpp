// The path checks against a plain model of their rules, the whole input being the path (natively
// no byte is a lead byte).
//
// A device name, before its first dot and without the spaces that end it, is CON, PRN, AUX, NUL,
// CONIN$ or CONOUT$, or COM or LPT with a port number: a digit or a superscript one, two or three
// of Windows-1252 (B9h, B2h, B3h), in any case. A plain relative path is not empty, holds no byte
// below 20h, no 7Fh and none of | ? * < > " : # %, does not start with a space, and none of its
// segments between "\" and "/" is empty or "..", ends in a dot or a space, is a device name or
// ends in ".gp~" in any case. A plain file name is not empty, "." or "..", holds no byte up to
// 20h, no 7Fh and none of " ' \ / : * ? < > | & ^ % ! ( ) ; , =, does not end in a dot and is not
// a device name. A path clashes with the launcher's own files (here those of a launcher named
// Glintpost.exe that keeps backups) when its first segment is, in upper case, FILES.LST,
// FILES.LST.BZ2, UPDATE.BAT, GLINTPOST.EXE, GLINTPOST.EXE.NEW or BACKUP; in UTF-8 the dotless i
// and the long s are the upper-case I and S of Windows.
#include <set>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "tests/fuzz/FuzzSupport.h"
#include "util/Ascii.h"

namespace {

std::set<std::string> DeviceNames() {
  std::set<std::string> names = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* port : {"COM", "LPT"})
    for (const char number : std::string("0123456789\xB9\xB2\xB3"))
      names.insert(std::string(port) + number);
  return names;
}

bool ModelDevice(const std::string& name) {
  static const std::set<std::string> kDevices = DeviceNames();
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return kDevices.count(AsciiUpper(base)) > 0;
}

bool EndsInDotOrSpace(const std::string& segment) {
  return !segment.empty() && (segment.back() == '.' || segment.back() == ' ');
}

std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> segments(1);
  for (const char c : path) {
    if (c == '\\' || c == '/')
      segments.emplace_back();
    else
      segments.back() += c;
  }
  return segments;
}

bool ModelRelativePath(const std::string& path) {
  if (path.empty() || path[0] == ' ') return false;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || std::string("|?*<>\":#%").find(c) != std::string::npos)
      return false;
  }
  for (const std::string& segment : Segments(path)) {
    const std::string upper = AsciiUpper(segment);
    if (segment.empty() || segment == ".." || EndsInDotOrSpace(segment) || ModelDevice(segment) ||
        (upper.size() >= 4 && upper.substr(upper.size() - 4) == ".GP~"))
      return false;
  }
  return true;
}

bool ModelFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F ||
        std::string("\"'\\/:*?<>|&^%!();,=").find(c) != std::string::npos)
      return false;
  }
  return name.back() != '.' && !ModelDevice(name);
}

bool ModelClash(const std::string& path) {
  std::string top = Segments(path)[0], folded;
  for (size_t i = 0; i < top.size(); ++i) {
    if (top.compare(i, 2, "\xC4\xB1") == 0 || top.compare(i, 2, "\xC5\xBF") == 0) {
      folded += top[i] == '\xC4' ? 'I' : 'S';
      ++i;
    } else {
      folded += top[i];
    }
  }
  static const std::set<std::string> kOwn = {"FILES.LST",     "FILES.LST.BZ2",     "UPDATE.BAT",
                                             "GLINTPOST.EXE", "GLINTPOST.EXE.NEW", "BACKUP"};
  return kOwn.count(AsciiUpper(folded)) > 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::Text(data, size);
  fuzz::Check(IsDeviceName(path) == ModelDevice(path), "IsDeviceName differs from the model");
  fuzz::Check(IsPlainRelativePath(path) == ModelRelativePath(path),
              "IsPlainRelativePath differs from the model");
  fuzz::Check(PathProblem(path).empty() == ModelRelativePath(path),
              "PathProblem differs from the model");
  fuzz::Check(IsPlainFileName(path) == ModelFileName(path),
              "IsPlainFileName differs from the model");
  static const TOwnFiles kOwn{{"Glintpost.exe"}, true};
  fuzz::Check(OwnFileClash(path, kOwn).empty() != ModelClash(path),
              "OwnFileClash differs from the model");
  return 0;
}
