// The skins' outlines and widened pictures, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/SkinPerPixel.h"
#include "tests/ui/UiFixture.h"
#include "ui/Artwork.h"
#include "ui/Controls.h"
#include "ui/Skin.h"
#include "util/Exceptions.h"

namespace {

TEST(SkinShape, EqualsThePlainPerPixelOutline) {
  TArtwork artwork({"BACKGROUND", "SETTINGS"});
  EXPECT_THROW(artwork.TakeOutline("START_REST"), Exception);  // not named as a skin
  for (const char* name : {"BACKGROUND", "SETTINGS"}) {
    const TRegion decoded = artwork.TakeOutline(name);  // worked out with the decoding
    const TBitmap picture = artwork.Take(name);
    ASSERT_FALSE(picture.Empty()) << name;
    HRGN fast = SkinRegion(picture), plain = SkinRegionPerPixel(picture.Handle());
    EXPECT_TRUE(EqualRgn(fast, plain)) << name;
    EXPECT_TRUE(EqualRgn(decoded.get(), plain)) << name;
    EXPECT_FALSE(PtInRegion(fast, 0, 0)) << name;
    DeleteObject(fast);
    DeleteObject(plain);
  }
  // Crafted: key pixels inside the picture, one bit away from the key, only (0, 0).
  TBitmap crafted = SolidPicture(40, 30, RGB(10, 20, 30));
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, crafted.Handle());
    for (const POINT p : {POINT{0, 0}, POINT{5, 5}, POINT{6, 5}, POINT{39, 29}, POINT{20, 0}})
      SetPixel(dc, p.x, p.y, RGB(255, 0, 255));
    SetPixel(dc, 7, 5, RGB(255, 0, 254));
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  HRGN fast = SkinRegion(crafted), plain = SkinRegionPerPixel(crafted.Handle());
  EXPECT_TRUE(EqualRgn(fast, plain));
  EXPECT_FALSE(PtInRegion(fast, 5, 5));
  EXPECT_TRUE(PtInRegion(fast, 7, 5));
  DeleteObject(fast);
  DeleteObject(plain);
}

// A wider window's picture: the first and last quarters as they were, the middle between them,
// and half of the extra width on each side of it made of the column next to it.
TEST(SkinShape, AWidenedPictureKeepsItsEdgesAndItsMiddle) {
  TArtwork artwork;
  const TBitmap picture = artwork.Take("SETTINGS");
  const TBitmap wide = WidenedPicture(picture, 251);
  ASSERT_EQ(wide.Size().cx, 251);
  ASSERT_EQ(wide.Size().cy, 300);
  int32_t stride = 0, wideStride = 0;
  const std::vector<uint8_t> rows = BitmapRows(picture, stride),
                             wideRows = BitmapRows(wide, wideStride);
  for (int x = 0; x < 251; ++x) {
    const int from = x < 55 ? x : x < 70 ? 55 : x < 180 ? x - 15 : x < 196 ? 164 : x - 31;
    for (int y = 0; y < 300; ++y)
      ASSERT_EQ(std::memcmp(&wideRows[static_cast<size_t>(y * wideStride + x * 3)],
                            &rows[static_cast<size_t>(y * stride + from * 3)], 3),
                0)
          << x << "," << y;
  }
}

}  // namespace
