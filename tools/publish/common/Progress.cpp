/*
 * Counts finished work in two atomics and formats it with the average rate since the object was
 * made. Add changes them separately, so Line may briefly see a file's bytes before the file
 * itself.
 */
#include "tools/publish/common/Progress.h"

#include <cstdio>

namespace {

double Mebibytes(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

}  // namespace

TProgress::TProgress(size_t files, uint64_t bytes) : TotalFiles(files), TotalBytes(bytes) {}

void TProgress::Add(uint64_t bytes) {
  Bytes += bytes;
  ++Files;
}

std::string TProgress::Line() const {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - Start;
  // Read once, so that the amount and the rate in one line agree.
  const uint64_t bytes = Bytes;
  const double rate = elapsed.count() > 0 ? Mebibytes(bytes) / elapsed.count() : 0;
  char line[128];
  std::snprintf(line, sizeof line, "%zu/%zu files   %.1f/%.1f MiB   %.1f MiB/s", Files.load(),
                TotalFiles, Mebibytes(bytes), Mebibytes(TotalBytes), rate);
  return line;
}

void TProgress::Show() const {
  // Padded, so that a shorter line covers the one before.
  std::fprintf(stderr, "\r%-72s", Line().c_str());
  std::fflush(stderr);
}

void TProgress::Finish() const { std::fputc('\n', stderr); }
