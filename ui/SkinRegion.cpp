#include "ui/SkinRegion.h"

#include <cstddef>
#include <cstring>

std::vector<TSkinRect> SkinRectangles(const uint8_t* rows, int32_t width, int32_t height,
                                      int32_t stride) {
  std::vector<TSkinRect> rects;
  if (width <= 0 || height <= 0) return rects;
  const uint8_t* key = rows;
  std::vector<size_t> open;  // the rectangles that reach the row above, left to right
  std::vector<size_t> next;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = rows + static_cast<ptrdiff_t>(y) * stride;
    next.clear();
    size_t above = 0;
    for (int32_t x = 0; x < width;) {
      while (x < width && std::memcmp(row + 3 * x, key, 3) == 0) ++x;
      if (x == width) break;
      const int32_t left = x;
      while (x < width && std::memcmp(row + 3 * x, key, 3) != 0) ++x;
      while (above < open.size() && rects[open[above]].Left < left) ++above;
      if (above < open.size() && rects[open[above]].Left == left && rects[open[above]].Right == x) {
        rects[open[above]].Bottom = y + 1;
        next.push_back(open[above]);
      } else {
        rects.push_back({left, y, x, y + 1});
        next.push_back(rects.size() - 1);
      }
    }
    open.swap(next);
  }
  return rects;
}
