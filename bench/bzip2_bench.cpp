// Decompresses a package as the extraction does (DecompressInto: 65536-byte reads) and
// writes the result to a file, as bzip2 -d does.
#include <cstdio>
#include <exception>

#include "engine/BZip2.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bzip2_bench PACKAGE TARGET\n");
    return 2;
  }
  try {
    TFileStream package(argv[1], platform::FileMode::OpenReadDenyWrite);
    TFileStream target(argv[2], platform::FileMode::CreateExclusive);
    DecompressInto(package, target, nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bzip2_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
