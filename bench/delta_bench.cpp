// Makes or applies one delta, for bench/delta_compare to time and measure:
//   delta_bench make BASE NEW DELTA
//   delta_bench apply DELTA BASE OUTPUT   (prints the output's MD5)
#include <cstdio>
#include <cstring>
#include <exception>

#include "engine/DeltaPatch.h"
#include "tools/publish/delta/DeltaMaker.h"
#include "util/Stream.h"

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "make") == 0) {
      MakeDelta(argv[2], argv[3], argv[4]);
      return 0;
    }
    if (argc == 5 && std::strcmp(argv[1], "apply") == 0) {
      TFileStream output(argv[4], platform::FileMode::CreateExclusive);
      const TMD5Digest digest =
          ApplyDelta(platform::RealSystem(), argv[2], argv[3], output, TDeltaProgress());
      std::printf("%s\n", DigestToHex(digest).c_str());
      return 0;
    }
    std::fprintf(stderr, "usage: delta_bench make BASE NEW DELTA | apply DELTA BASE OUTPUT\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "delta_bench: %s\n", e.what());
  }
  return 1;
}
