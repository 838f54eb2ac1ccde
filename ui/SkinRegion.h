#pragma once

#include <cstdint>
#include <vector>

struct TSkinRect {
  int32_t Left, Top, Right, Bottom;  // right and bottom exclusive
  bool operator==(const TSkinRect&) const = default;
};

// The part of a 24-bit picture whose pixels differ from the key colour (the colour of pixel
// (0, 0)), as rectangles that do not overlap: each row's runs of non-key pixels, a run carried on
// downwards as one rectangle while the rows below have the very same run. rows points at the
// top row; each row holds width blue-green-red triples and starts stride bytes after the last.
std::vector<TSkinRect> SkinRectangles(const uint8_t* rows, int32_t width, int32_t height,
                                      int32_t stride);
