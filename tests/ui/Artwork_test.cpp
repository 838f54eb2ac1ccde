// The launcher's pictures as the program decodes them, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "engine/md5.h"
#include "tests/TestFiles.h"
#include "ui/Artwork.h"
#include "ui/Controls.h"
#include "ui/Skin.h"

namespace {

// The MD5 of a picture's pixel data as a BMP file holds it: rows bottom-up, 24-bit, each padded
// to 4 bytes.
std::string BmpPixelDigest(const TBitmap& picture) {
  int32_t stride = 0;
  const std::vector<uint8_t> rows = BitmapRows(picture, stride);  // top row first
  TMD5Context md5;
  for (size_t end = rows.size(); end > 0; end -= static_cast<size_t>(stride))
    md5.Update(rows.data() + end - static_cast<size_t>(stride), static_cast<size_t>(stride));
  return DigestToHex(md5.Final());
}

// Every picture of the program decodes to exactly the pixels it was drawn with, which
// scripts/make-artwork drew as BMPs and checksummed in assets/artwork.md5 before storing them as
// PNG.
TEST(Artwork, EveryPictureDecodesToThePixelsItWasDrawnWith) {
  const char* sums = std::getenv("GLINTPOST_ARTWORK_SUMS");
  ASSERT_NE(sums, nullptr) << "GLINTPOST_ARTWORK_SUMS names assets/artwork.md5";
  std::istringstream lines(ReadFileBytes(sums));
  TArtwork artwork;
  int checked = 0;
  for (std::string digest, name; lines >> digest >> name; ++checked) {
    const TBitmap picture = artwork.Take(name.c_str());
    EXPECT_EQ(BmpPixelDigest(picture), digest) << name;
  }
  int stored = 0;
  EnumResourceNamesA(
      GetModuleHandleA(nullptr), "PNG",
      [](HMODULE, LPCSTR, LPSTR, LONG_PTR count) -> BOOL {
        ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&stored));
  EXPECT_EQ(checked, stored);
  EXPECT_GT(checked, 0);
}

}  // namespace
