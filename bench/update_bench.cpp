// Runs one verification or install pass of the update run over the "files_normal" entries of a
// list, as a run does: the worker on a thread of its own, every hand-over to this (window)
// thread, which only counts them. Or times hand-over round trips alone.
//   update_bench verify LIST BASEDIR
//   update_bench install LIST BASEDIR URL
//   update_bench handover COUNT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <thread>

#include "engine/GetFilesThr.h"
#include "engine/LstFile.h"
#include "platform/handover.h"

namespace {

class CountingWindow : public IUpdateWindow {
 public:
  void SetStatus(const std::string&) override { ++HandOvers; }
  void SetFileGaugeMax(int32_t) override { ++HandOvers; }
  void SetTotalGaugeMax(int32_t) override { ++HandOvers; }
  void SetFileProgress(int32_t) override { ++HandOvers; }
  void SetTotalProgress(int32_t) override { ++HandOvers; }
  void UpdateRevision(int32_t) override { ++HandOvers; }
  void HideButtons() override { ++HandOvers; }
  void ShowButtons() override { ++HandOvers; }

  long HandOvers = 0;
};

int Usage() {
  std::fprintf(stderr,
               "usage: update_bench verify LIST BASEDIR | install LIST BASEDIR URL | "
               "handover COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  platform::HandOver hand;
  if (mode == "handover") {
    const long count = std::atol(argv[2]);
    double seconds = 0;
    std::thread worker([&] {
      const auto start = std::chrono::steady_clock::now();
      for (long i = 0; i < count; ++i) hand.Run([] {});
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      hand.Quit();
    });
    hand.Serve();
    worker.join();
    std::printf("%.1f us per hand-over (%ld round trips)\n", seconds * 1e6 / count, count);
    return 0;
  }
  if ((mode != "verify" || argc != 4) && (mode != "install" || argc != 5)) return Usage();
  CountingWindow window;
  GFilesThread run(window, hand);
  run.BaseDir = std::string(argv[3]) + "\\";
  if (mode == "install") run.BaseUrl = argv[4];
  int status = 0;
  std::thread worker([&] {
    try {
      TListFile list(argv[2]);
      const TStringList entries = list.ReadSection("files_normal");
      if (mode == "verify") {
        run.CheckFiles(entries);
        std::printf("%d of %d entries differ\n", run.Pending.Count(), entries.Count());
      } else {
        run.Pending = entries;
        run.InstallFiles();
        std::printf("%s\n", run.StatusText.c_str());
        if (run.StatusText != "All the files have been updated") status = 1;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "update_bench: %s\n", e.what());
      status = 1;
    }
    hand.Quit();
  });
  hand.Serve();
  worker.join();
  std::printf("%ld hand-overs\n", window.HandOvers);
  return status;
}
