// Runs one verification or install pass of the update run over the "files_normal" entries of a
// list, as a run does: the worker on a thread of its own, every hand-over to this (window)
// thread, which only counts them. Or times hand-over round trips alone.
//   update_bench verify LIST BASEDIR
//   update_bench install LIST BASEDIR URL
//   update_bench direct LIST BASEDIR URL    the install pass's downloads, extraction and digests,
//                                           on this thread, without a single hand-over
//   update_bench handover COUNT
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "engine/BZip2.h"
#include "engine/GetFilesThr.h"
#include "engine/Install.h"
#include "engine/LstFile.h"
#include "engine/Verification.h"
#include "engine/md5.h"
#include "platform/file.h"
#include "platform/files.h"
#include "platform/handover.h"
#include "platform/http.h"
#include "platform/system.h"
#include "util/Misc.h"
#include "util/Numbers.h"
#include "util/Stream.h"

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

// What an install pass does for one entry, less its hand-overs and its temporary file.
bool InstallDirectly(const std::string& baseDir, const std::string& baseUrl,
                     const std::string& line) {
  const TStringList fields = SplitFields(line, "|");
  const std::string target = baseDir + fields[2];
  platform::CreateFolders(target.substr(0, target.find_last_of('\\') + 1));
  {
    platform::HttpGet request(baseUrl + ReplaceAll(fields[2], "\\", "/") + ".bz2");
    platform::File package(target + ".bz2", platform::FileMode::CreateExclusive);
    if (!request.IsOpen() || !package.IsOpen()) return false;
    char chunk[1024];
    for (uint32_t n; (n = request.Read(chunk, sizeof chunk)) > 0;)
      package.Write(chunk, static_cast<int32_t>(n));
  }
  {
    TFileStream package(target + ".bz2", platform::FileMode::OpenReadDenyWrite);
    TFileStream file(target, platform::FileMode::CreateExclusive);
    DecompressInto(package, file, nullptr);
  }
  platform::RemoveFile(target + ".bz2");
  return DigestToHex(FileDigest(target)) == fields[1];
}

int Usage() {
  std::fprintf(stderr,
               "usage: update_bench verify LIST BASEDIR | install LIST BASEDIR URL | "
               "direct LIST BASEDIR URL | handover COUNT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  platform::HandOver hand;
  if (mode == "handover") {
    const long count = ParseInteger<long>(argv[2]).value_or(0);
    if (count <= 0) return Usage();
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
  if (mode == "direct" && argc == 5) {
    try {
      TListFile list(argv[2]);
      const TStringList entries = list.ReadSection("files_normal");
      for (int i = 0; i < entries.Count(); ++i)
        if (!InstallDirectly(std::string(argv[3]) + "\\", argv[4], entries[i])) return 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "update_bench: %s\n", e.what());
      return 1;
    }
    return 0;
  }
  if ((mode != "verify" || argc != 4) && (mode != "install" || argc != 5)) return Usage();
  CountingWindow window;
  TRunSettings settings;
  if (mode == "install") settings.BaseUrl = argv[4];
  platform::ISystem& system = platform::RealSystem();
  GFilesThread reporter(window, hand, system, settings);
  TRunContext run(settings, system, reporter, std::string(argv[3]) + "\\");
  int status = 0;
  std::thread worker([&] {
    try {
      TListFile list(argv[2]);
      const TStringList entries = list.ReadSection("files_normal");
      if (mode == "verify") {
        TStringList pending;
        CheckFiles(run, entries, pending);
        std::printf("%d of %d entries differ\n", pending.Count(), entries.Count());
      } else {
        const std::string outcome = InstallFiles(run, entries);
        std::printf("%s\n", outcome.c_str());
        if (outcome != "All the files have been updated") status = 1;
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
