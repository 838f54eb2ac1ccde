// The path checks against a plain model of their rules, the whole input being the path.
//
// A device name, before its first dot and without the spaces that end it, is CON, PRN, AUX or NUL,
// or COM or LPT with a port number: a digit or a superscript one, two or three of Windows-1252
// (B9h, B2h, B3h), in any case. A plain relative path is not empty, does not start with "\" or
// "/", holds no ":", and none of its segments between "\" and "/" is "..", ends in a dot or a
// space, or is a device name. A plain file name is not empty, "." or "..", holds no byte up to
// 20h, no 7Fh and none of " ' \ / : * ? < > | & ^ % ! ( ) ; , =, does not end in a dot and is
// not a device name.
#include <set>
#include <string>
#include <vector>

#include "engine/Paths.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::set<std::string> DeviceNames() {
  std::set<std::string> names = {"CON", "PRN", "AUX", "NUL"};
  for (const char* port : {"COM", "LPT"})
    for (const char number : std::string("0123456789\xB9\xB2\xB3"))
      names.insert(std::string(port) + number);
  return names;
}

bool ModelDevice(const std::string& name) {
  static const std::set<std::string> kDevices = DeviceNames();
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return kDevices.count(Upper(base)) > 0;
}

bool EndsInDotOrSpace(const std::string& segment) {
  return !segment.empty() && (segment.back() == '.' || segment.back() == ' ');
}

bool ModelRelativePath(const std::string& path) {
  if (path.empty() || path[0] == '\\' || path[0] == '/' || path.find(':') != std::string::npos)
    return false;
  std::vector<std::string> segments(1);
  for (const char c : path) {
    if (c == '\\' || c == '/')
      segments.emplace_back();
    else
      segments.back() += c;
  }
  for (const std::string& segment : segments)
    if (segment == ".." || EndsInDotOrSpace(segment) || ModelDevice(segment)) return false;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::Text(data, size);
  fuzz::Check(IsDeviceName(path) == ModelDevice(path), "IsDeviceName differs from the model");
  fuzz::Check(IsPlainRelativePath(path) == ModelRelativePath(path),
              "IsPlainRelativePath differs from the model");
  fuzz::Check(IsPlainFileName(path) == ModelFileName(path),
              "IsPlainFileName differs from the model");
  return 0;
}
