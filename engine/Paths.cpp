/*
 * Decides whether a listed name can be installed, and answers with the reason as text, an empty
 * string meaning no objection. PathProblem checks the whole path character by character first,
 * then cuts it into segments and checks each one. The order matters: the first pass refuses
 * double-byte characters that contain a separator, so the second may search for separators byte by
 * byte. OwnFileClash cuts at separators in the same way and therefore expects a path that
 * PathProblem has passed.
 */
#include "engine/Paths.h"

#include <algorithm>
#include <array>

#include "engine/ListNames.h"
#include "engine/WindowsCase.h"
#include "platform/codepage.h"
#include "util/Ascii.h"

namespace {

constexpr std::string_view kSeparators = "\\/";
constexpr std::string_view kTemporarySuffix = ".gp~";

// A port number: a digit, or a superscript one, two or three in Windows-1252 (B9h, B2h, B3h),
// which Windows reads as the digit.
bool IsPortNumber(char c) {
  return (c >= '0' && c <= '9') ||
         std::string_view("\xB9\xB2\xB3").find(c) != std::string_view::npos;
}

// Where the first character of text that is one of characters stands; npos when none is. The
// byte after a lead byte is no character of its own.
size_t FindCharacter(std::string_view text, std::string_view characters) {
  // In code page 932 the bytes 83h 5Ch are one character, so its 5Ch is not taken for "\". A lead
  // byte at the very end moves i past the size, which ends the loop.
  for (size_t i = 0; i < text.size(); ++i) {
    if (platform::IsLeadByte(static_cast<unsigned char>(text[i])))
      ++i;
    else if (characters.find(text[i]) != std::string_view::npos)
      return i;
  }
  return std::string_view::npos;
}

// Whether a character of text has "\" or "/" as its second byte.
bool HasSeparatorInCharacter(std::string_view text) {
  // Stopping one byte before the end keeps text[++i] in range; that same increment skips the
  // second byte, so it is not tested as a lead byte itself.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (platform::IsLeadByte(static_cast<unsigned char>(text[i])) &&
        kSeparators.find(text[++i]) != std::string_view::npos)
      return true;
  return false;
}

// A double quote is shown between single quotes, to stay readable in the message.
std::string Quoted(char c) {
  const char quote = c == '"' ? '\'' : '"';
  return {quote, c, quote};
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool EndsInDotOrSpace(std::string_view segment) {
  return !segment.empty() && (segment.back() == '.' || segment.back() == ' ');
}

std::string CharacterProblem(std::string_view path) {
  if (FindCharacter(path, "|") != std::string_view::npos)
    return "the name holds \"|\", which separates the list's fields";
  if (std::any_of(path.begin(), path.end(), IsControl)) return "the name holds a control character";
  if (const size_t at = FindCharacter(path, "?*<>\":"); at != std::string_view::npos)
    return "the name holds " + Quoted(path[at]) + ", which Windows does not allow in a file name";
  if (const size_t at = FindCharacter(path, "#%"); at != std::string_view::npos)
    return "the name holds " + Quoted(path[at]) +
           ", which would make the package's URL name another file";
  // Reading path[0] needs a path that is not empty, which PathProblem checks before it calls here.
  if (path[0] == ' ')
    return "the name begins with a space, which the launcher strips from the list";
  if (HasSeparatorInCharacter(path))
    return "a character of the name has \"\\\" as its second byte, which the launcher reads as a "
           "folder separator";
  return {};
}

std::string SegmentProblem(std::string_view segment) {
  if (segment.empty())
    return "the name begins or ends with a folder separator or holds two in a row";
  // Tested before the ending dot, which would also refuse ".." but with a less exact message. A
  // segment "." gets no test of its own: it falls under the ending dot.
  if (segment == "..") return "the name holds \"..\", which leads out of its folder";
  if (EndsInDotOrSpace(segment) || IsDeviceName(segment)) return NoPlainNameProblem(segment);
  // The size test keeps the subtraction from wrapping; a segment that is just ".gp~" is refused
  // too.
  if (segment.size() >= kTemporarySuffix.size() &&
      EqualIgnoringAsciiCase(segment.substr(segment.size() - kTemporarySuffix.size()),
                             kTemporarySuffix))
    return std::string("\"").append(segment).append(
        "\" ends in \".gp~\", as the launcher's temporary file beside a file it replaces");
  return {};
}

}  // namespace

bool IsDeviceName(std::string_view name) {
  // Cut at the first dot, not the last, and then stripped of spaces: "lpt1.tar.gz" leaves "lpt1"
  // and "CON .txt" leaves "CON".
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kNames = {"CON", "PRN",    "AUX",
                                                             "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kNames)
    if (EqualIgnoringAsciiCase(base, device)) return true;
  // The size test comes first because base[3] must exist. "COM1" passes it, while "COM" and
  // "COM10" are ordinary names.
  if (base.size() != 4 || !IsPortNumber(base[3])) return false;
  return EqualIgnoringAsciiCase(base.substr(0, 3), "COM") ||
         EqualIgnoringAsciiCase(base.substr(0, 3), "LPT");
}

std::string NoPlainNameProblem(std::string_view segment) {
  std::string problem = "\"";
  problem.append(segment);
  return problem.append(
      "\" is no plain name for Windows (a device name such as CON or lpt1.txt, "
      "or an ending dot or space)");
}

std::string PathProblem(std::string_view path) {
  if (path.empty()) return "the name is empty";
  if (std::string problem = CharacterProblem(path); !problem.empty()) return problem;
  // Every "\" and "/" left separates segments.
  for (size_t start = 0;;) {
    // For "a\" the second round starts at the path's size and yields an empty segment, which is
    // how a separator at the end is refused. In the last segment end is npos, and substr cuts the
    // oversized count to what is left.
    const size_t end = path.find_first_of(kSeparators, start);
    if (std::string problem = SegmentProblem(path.substr(start, end - start)); !problem.empty())
      return problem;
    if (end == std::string_view::npos) return {};
    start = end + 1;
  }
}

bool IsPlainRelativePath(std::string_view path) { return PathProblem(path).empty(); }

std::string OwnFileClash(std::string_view path, const TOwnFiles& own) {
  // The keys of the fixed names are made once, on the first call; those of own.Programs are made
  // on each call, as they depend on the caller.
  static const std::u16string list = WindowsCaseKey(kListName),
                              listPackage = WindowsCaseKey(kListPackage),
                              script = WindowsCaseKey("Update.bat"),
                              backup = WindowsCaseKey("backup"),
                              parts = WindowsCaseKey(kPartsFolder);
  // Just the first segment counts, so "data\Update.bat" is no clash while "update.BAT" is. Without
  // a separator the whole path is the first segment.
  const std::u16string top =
      WindowsCaseKey(std::string(path.substr(0, path.find_first_of(kSeparators))));
  if (top == list || top == listPackage) return "the name is the update list's own";
  if (top == script) return "the name is the launcher's own for the script that replaces it";
  if (top == parts) return "the name is the launcher's own for the downloads under way";
  for (const std::string& program : own.Programs) {
    if (top == WindowsCaseKey(program)) return "the name is the launcher's own";
    if (top == WindowsCaseKey(program + ".New"))
      return "the name is the launcher's own for its new version before the swap";
  }
  if (own.Backups && top == backup)
    return "the launcher keeps backups of replaced files in \"backup\", which it empties on "
           "every update";
  return {};
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The cast matters: with a signed char, bytes from 80h up would be negative and be refused as
    // control characters.
    if (byte <= 32 || byte == 127) return false;
    if (std::string_view("\"'\\/:*?<>|&^%!();,=").find(c) != std::string_view::npos) return false;
  }
  // Spaces were refused in the loop, so what is left to catch here is an ending dot.
  return !EndsInDotOrSpace(name) && !IsDeviceName(name);
}
