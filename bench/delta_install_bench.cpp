// The program of bench/delta_install_compare, built for Windows to run under Wine: the two ways
// a launcher brings a file up to date, each writing a new file and printing its MD5 and seconds.
//   delta_install_bench apply DELTA BASE OUTPUT   patches BASE with DELTA (ApplyDelta)
//   delta_install_bench extract PACKAGE OUTPUT    decompresses the bzip2 PACKAGE as the launcher
//                                                 installs a package (DecompressInto, digested)
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "engine/BZip2.h"
#include "engine/DeltaPatch.h"
#include "engine/md5.h"
#include "platform/system.h"
#include "util/Stream.h"

namespace {

// A file written as a stream, digested as it is written.
class TDigestedOutput : public TFileStream {
 public:
  explicit TDigestedOutput(const std::string& path)
      : TFileStream(path, platform::FileMode::CreateExclusive) {}

  int32_t Write(const void* Buffer, int32_t Count) override {
    const int32_t done = TFileStream::Write(Buffer, Count);
    if (done > 0) Context.Update(Buffer, static_cast<size_t>(done));
    return done;
  }
  TMD5Digest Digest() { return Context.Final(); }

 private:
  TMD5Context Context;
};

void Report(const TMD5Digest& digest, std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%s %.2f\n", DigestToHex(digest).c_str(), took.count());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string command = argc > 1 ? argv[1] : "";
    const auto start = std::chrono::steady_clock::now();
    if (argc == 5 && command == "apply") {
      TFileStream output(argv[4], platform::FileMode::CreateExclusive);
      Report(ApplyDelta(platform::RealSystem(), argv[2], argv[3], output, TDeltaProgress()), start);
      return 0;
    }
    if (argc == 4 && command == "extract") {
      TFileStream package(argv[2], platform::FileMode::OpenReadDenyWrite);
      TDigestedOutput output(argv[3]);
      DecompressInto(package, output, [](TObject*) {});
      Report(output.Digest(), start);
      return 0;
    }
    std::fprintf(stderr,
                 "usage: delta_install_bench apply DELTA BASE OUTPUT | extract PACKAGE OUTPUT\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "delta_install_bench: %s\n", e.what());
  }
  return 1;
}
