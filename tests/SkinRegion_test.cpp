/*
 * Checks that SkinRectangles cuts a picture into rectangles that leave out the key colour, which
 * is the colour of pixel (0, 0). Pictures are drawn as text and turned into rows of three bytes a
 * pixel. One test pins the exact rectangles and their order, while the others count how many
 * rectangles cover each pixel and so accept any correct way of cutting.
 */
#include "ui/SkinRegion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// A picture drawn from text: '#' is the key colour, '.' another colour, 'x' a colour that differs
// from the key in its lowest bit only. Pixel (0, 0) must be '#'.
struct Picture {
  // The art needs at least one row, and each row must be as long as the first. Stride rounds a row
  // up to a multiple of four bytes: width 3 needs 9 and gets 12, width 8 needs 24 and gets 24.
  explicit Picture(const std::vector<std::string>& art)
      : Width(static_cast<int32_t>(art[0].size())),
        Height(static_cast<int32_t>(art.size())),
        Stride((Width * 3 + 3) & ~3),
        Bytes(static_cast<size_t>(Stride * Height)) {
    for (int32_t y = 0; y < Height; ++y)
      for (int32_t x = 0; x < Width; ++x) {
        uint8_t* p = &Bytes[static_cast<size_t>(y * Stride + 3 * x)];
        const char c = art[static_cast<size_t>(y)][static_cast<size_t>(x)];
        // '#' becomes ff 00 ff and '.' becomes ff 00 20; 'x' starts out as '#' and gets 01 in its
        // middle byte on the next line.
        p[0] = 0xff, p[1] = 0x00, p[2] = c == '.' ? 0x20 : 0xff;
        if (c == 'x') p[1] = 0x01;
      }
  }
  bool IsKey(int32_t x, int32_t y) const {
    const uint8_t* p = &Bytes[static_cast<size_t>(y * Stride + 3 * x)];
    return p[0] == Bytes[0] && p[1] == Bytes[1] && p[2] == Bytes[2];
  }
  // Members are initialised in this order, and Stride needs Width while Bytes needs Stride and
  // Height, so the order must stay.
  int32_t Width, Height, Stride;
  std::vector<uint8_t> Bytes;
};

// Every non-key pixel lies in exactly one rectangle, every key pixel in none.
void ExpectCoversExactlyTheNonKeyPixels(const Picture& picture) {
  const auto rects =
      SkinRectangles(picture.Bytes.data(), picture.Width, picture.Height, picture.Stride);
  // One counter a pixel, indexed by Width and not by Stride, as there is no padding here.
  std::vector<int> cover(static_cast<size_t>(picture.Width * picture.Height));
  for (const TSkinRect& r : rects) {
    // Right and Bottom lie one past the last pixel. The bounds are asserted before counting, since
    // a rectangle outside the picture would index past the end of cover.
    ASSERT_TRUE(r.Left < r.Right && r.Top < r.Bottom && r.Left >= 0 && r.Top >= 0 &&
                r.Right <= picture.Width && r.Bottom <= picture.Height);
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x)
        ++cover[static_cast<size_t>(y * picture.Width + x)];
  }
  for (int32_t y = 0; y < picture.Height; ++y)
    for (int32_t x = 0; x < picture.Width; ++x)
      ASSERT_EQ(cover[static_cast<size_t>(y * picture.Width + x)], picture.IsKey(x, y) ? 0 : 1)
          << x << "," << y;
}

TEST(SkinRectangles, CutsTheKeyColourOutAndMergesEqualRunsDownwards) {
  const Picture picture({"##....##",  //
                         "#......#",  //
                         "#......#",  //
                         "#..##..#",  //
                         "#......#"});
  // Rows 1 and 2 have the same run, 1 to 7, and merge into {1, 1, 7, 3}. Row 3 is split by its key
  // pixels 3 and 4. Row 4 repeats the earlier run but does not touch it, so it starts a new
  // rectangle.
  EXPECT_EQ(SkinRectangles(picture.Bytes.data(), picture.Width, picture.Height, picture.Stride),
            (std::vector<TSkinRect>{
                {2, 0, 6, 1}, {1, 1, 7, 3}, {1, 3, 3, 4}, {5, 3, 7, 4}, {1, 4, 7, 5}}));
  ExpectCoversExactlyTheNonKeyPixels(picture);
}

TEST(SkinRectangles, EdgeCases) {
  // Only (0, 0) has the key colour; a colour one bit away from the key stays; all key; one pixel.
  for (const auto& art : std::vector<std::vector<std::string>>{{"#...", "....", "...."},
                                                               {"#xx", "x#x", "xx#"},
                                                               {"###", "###"},
                                                               {"#"},
                                                               {"#.", "##", ".#"}})
    ExpectCoversExactlyTheNonKeyPixels(Picture(art));
  const Picture allKey({"###", "###"});
  EXPECT_TRUE(SkinRectangles(allKey.Bytes.data(), 3, 2, allKey.Stride).empty());
}

TEST(SkinRectangles, RandomPictures) {
  // The fixed seed gives the same pictures in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const int width = 1 + static_cast<int>(random() % 40),
              height = 1 + static_cast<int>(random() % 30);
    std::vector<std::string> art(static_cast<size_t>(height),
                                 std::string(static_cast<size_t>(width), '.'));
    // The share of key pixels in quarters: 0 leaves only the corner, 3 makes about three in four.
    // Of the other pixels about one in eight is an 'x'.
    const unsigned keyShare = random() % 4;
    for (auto& row : art)
      for (char& c : row) c = random() % 4 < keyShare ? '#' : (random() % 8 ? '.' : 'x');
    art[0][0] = '#';
    ExpectCoversExactlyTheNonKeyPixels(Picture(art));
  }
}

}  // namespace
