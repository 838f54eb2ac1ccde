// What checking the update list's signature adds to a start-up run: the check alone, and whole
// start-up runs in the current folder with and without the key, alternating, as medians.
//   signature_bench check PACKAGE SIGNATURE KEY RUNS
//   signature_bench run URL KEY RUNS
// KEY is the public key in base64; the list's revision must be 1 (the runs install nothing).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/GetFilesThr.h"
#include "engine/ListSignature.h"
#include "platform/handover.h"
#include "util/Misc.h"

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the last status, which tells how the run ended.
class StatusWindow : public TQuietWindow {
 public:
  void SetStatus(const std::string& text) override { Status = text; }

  std::string Status;
};

std::string ReadAll(const char* path) {
  std::stringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  return bytes.str();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One start-up run; its time in seconds, or a negative number when it failed.
double StartUpRun(const std::string& url, const std::string& key) {
  platform::HandOver hand;
  StatusWindow window;
  TRunSettings settings;
  settings.BaseUrl = url;
  settings.ListKey = key;
  settings.KnownRevision = 1;
  GFilesThread run(window, hand, platform::RealSystem(), settings);
  const auto start = Clock::now();
  std::thread worker([&] {
    run.Execute();
    hand.Quit();
  });
  hand.Serve();
  worker.join();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return window.Status.empty() ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "check" && argc == 6) {
      const std::string signature = ReadAll(argv[3]);
      std::vector<double> times;
      for (int i = 0, runs = StrToInt(argv[5]); i < runs; ++i) {
        const auto start = Clock::now();
        const std::string package = ReadAll(argv[2]);
        CheckListSignature(argv[4], signature, package.data(), package.size(), 1);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      }
      std::printf("check: %.3f ms (median of %zu, the package read from disk included)\n",
                  Median(times) * 1e3, times.size());
      return 0;
    }
    if (mode == "run" && argc == 5) {
      std::vector<double> plain, keyed;
      for (int i = 0, runs = StrToInt(argv[4]); i < runs; ++i) {
        plain.push_back(StartUpRun(argv[2], ""));
        keyed.push_back(StartUpRun(argv[2], argv[3]));
      }
      if (std::min(*std::min_element(plain.begin(), plain.end()),
                   *std::min_element(keyed.begin(), keyed.end())) < 0) {
        std::fprintf(stderr, "signature_bench: a run failed\n");
        return 1;
      }
      std::printf("start-up run: %.2f ms without a key, %.2f ms with one (medians of %zu)\n",
                  Median(plain) * 1e3, Median(keyed) * 1e3, plain.size());
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "signature_bench: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: signature_bench check PACKAGE SIGNATURE KEY RUNS | run URL KEY RUNS\n");
  return 2;
}
