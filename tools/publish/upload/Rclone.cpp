#include "tools/publish/upload/Rclone.h"

#include <algorithm>

#include "platform/child_process.h"
#include "util/Exceptions.h"

namespace {

// "2024/05/01 12:00:00 " at the start of each line rclone logs.
bool HasTimestamp(const std::string& line) {
  static const char kShape[] = "0000/00/00 00:00:00 ";
  if (line.size() < sizeof kShape - 1) return false;
  for (size_t i = 0; i < sizeof kShape - 1; ++i) {
    const bool digit = line[i] >= '0' && line[i] <= '9';
    if (kShape[i] == '0' ? !digit : line[i] != kShape[i]) return false;
  }
  return true;
}

// Whether the logged message (after its timestamp) says what went wrong: an error, or the fatal
// message rclone ends with, which has no level.
bool IsFailure(const std::string& message) {
  for (const char* level : {"NOTICE:", "INFO  :", "DEBUG :"})
    if (message.rfind(level, 0) == 0) return false;
  return true;
}

// The last failure that rclone logged, on one line: its reason. Before anything is logged, the
// first line it writes (such as "Error: unknown flag: --files-from-raw" from an rclone too old).
class TReason {
 public:
  void Add(const std::string& line) {
    const size_t text = line.find_first_not_of(" \t");
    if (HasTimestamp(line)) {
      const std::string message = line.substr(20);
      Logged = true;
      Current = IsFailure(message);
      if (Current) Last = message;
    } else if (text == std::string::npos) {
      return;
    } else if (Current) {
      Last.append(" ").append(line, text);  // the message goes on on this line
    } else if (!Logged && Last.empty()) {
      Last = line.substr(text);
    }
  }
  const std::string& Text() const { return Last; }

 private:
  std::string Last;
  bool Logged = false;
  bool Current = false;
};

}  // namespace

TRclone::TRclone(const std::string& program)
    : Path(program.empty() ? platform::FindOnPath("rclone") : program) {
  if (Path.empty())
    throw EInOutError(
        "rclone is not on PATH: install it (Debian's package rclone, 1.60 or later), or name it "
        "with --rclone PATH");
}

TRclone::Result TRclone::Run(const std::string& doing, const std::vector<std::string>& options,
                             const std::vector<std::string>& paths,
                             const RcloneExtras& extras) const {
  std::vector<std::string> args = options;
  args.push_back("--");
  args.insert(args.end(), paths.begin(), paths.end());
  TReason reason;
  platform::ProgramResult ran;
  try {
    ran = platform::RunProgram(Path, args, extras.MaxOutput, [&](const std::string& line) {
      reason.Add(line);
      if (extras.Line) extras.Line(line);
    });
  } catch (const EInOutError& e) {
    throw EInOutError(e.Message + " (" + doing + ")");
  }
  if (std::find(extras.Accepted.begin(), extras.Accepted.end(), ran.ExitCode) !=
      extras.Accepted.end())
    return {ran.ExitCode, ran.Output};
  const std::string status =
      ran.ExitCode >= 0 ? "exit status " + std::to_string(ran.ExitCode) : ran.Ending;
  throw EInOutError("rclone failed " + doing + " (" + status + ")" +
                    (reason.Text().empty() ? "" : ": " + reason.Text()));
}

std::string RemoteChild(const std::string& remote, const std::string& name) {
  const char last = remote.empty() ? ':' : remote.back();
  return remote + (last == ':' || last == '/' || last == '\\' ? "" : "/") + name;
}
