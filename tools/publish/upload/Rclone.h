#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// What a run of rclone may add to its arguments.
struct RcloneExtras {
  std::vector<int> Accepted = {0};               // exit statuses that are no failure
  size_t MaxOutput = 64 << 20;                   // of its standard output
  std::function<void(const std::string&)> Line;  // each line rclone logs, if wanted
};

// rclone (1.60 or later), which reaches the remote: the upload runs it once per step, each run
// with its own arguments and never through a shell. The remote is configured the rclone way (its
// config file, RCLONE_CONFIG_* variables); nothing of it passes through this tool.
class TRclone {
 public:
  // program: the rclone to run; empty for the one on PATH. Raises EInOutError when there is none.
  explicit TRclone(const std::string& program);

  struct Result {
    int ExitCode = 0;
    std::string Output;
  };
  // Runs rclone with options (its command first), then "--" and the paths, so that a path that
  // starts with "-" is no option. Raises EInOutError saying what failed (doing: "sending 3
  // packages") with rclone's reason, when its exit status is not accepted.
  Result Run(const std::string& doing, const std::vector<std::string>& options,
             const std::vector<std::string>& paths, const RcloneExtras& extras = {}) const;

  const std::string& Program() const { return Path; }

 private:
  std::string Path;
};

// A remote path with name appended: "s3:bucket/upd" and "upd/" give "s3:bucket/upd/NAME", "s3:"
// gives "s3:NAME".
std::string RemoteChild(const std::string& remote, const std::string& name);
