// Prints FileDigest of each file named, as md5sum prints its digests.
#include <cstdio>

#include "engine/md5.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    std::printf("%s  %s\n", DigestToHex(FileDigest(argv[i])).c_str(), argv[i]);
  return 0;
}
