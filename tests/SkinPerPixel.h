#pragma once

#include <windows.h>

// The outline the plain way: the whole picture, less one 1 x 1 region per key-coloured pixel,
// column by column. What the launcher's faster way must equal.
inline HRGN SkinRegionPerPixel(HBITMAP picture) {
  BITMAP info{};
  GetObjectA(picture, sizeof info, &info);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture);
  const COLORREF key = GetPixel(dc, 0, 0);
  HRGN region = CreateRectRgn(0, 0, info.bmWidth, info.bmHeight);
  for (int x = 0; x < info.bmWidth; ++x)
    for (int y = 0; y < info.bmHeight; ++y)
      if (GetPixel(dc, x, y) == key) {
        HRGN pixel = CreateRectRgn(x, y, x + 1, y + 1);
        CombineRgn(region, region, pixel, RGN_DIFF);
        DeleteObject(pixel);
      }
  SelectObject(dc, old);
  DeleteDC(dc);
  return region;
}
