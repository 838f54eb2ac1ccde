#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// Files and bytes done out of a total, counted from any thread, and the line that shows them on
// the error output, redrawn in place.
class TProgress {
 public:
  TProgress(size_t files, uint64_t bytes);

  void Add(uint64_t bytes);
  // "  12/345 files   56.7/890.1 MiB   12.3 MiB/s"
  std::string Line() const;
  // Redraws the line on the error output.
  void Show() const;
  // Ends the line.
  void Finish() const;

 private:
  size_t TotalFiles;
  uint64_t TotalBytes;
  std::atomic<size_t> Files{0};
  std::atomic<uint64_t> Bytes{0};
  std::chrono::steady_clock::time_point Start = std::chrono::steady_clock::now();
};
