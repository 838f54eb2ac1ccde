#include "ui/Skin.h"

#include "ui/SkinRegion.h"

std::vector<uint8_t> BitmapRows(const TBitmap& picture, int32_t& stride) {
  const SIZE size = picture.Size();
  stride = Rgb24Stride(size.cx);
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * static_cast<size_t>(size.cy));
  BITMAPINFO info = Rgb24Info(size.cx, -size.cy);  // top row first
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, picture.Handle(), 0, static_cast<UINT>(size.cy), rows.data(), &info,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return rows;
}

HRGN SkinRegion(const TBitmap& picture) {
  const SIZE size = picture.Size();
  int32_t stride = 0;
  const std::vector<uint8_t> rows = BitmapRows(picture, stride);
  return SkinRegion(rows.data(), size.cx, size.cy, stride);
}

HRGN SkinRegion(const uint8_t* rows, int32_t width, int32_t height, int32_t stride) {
  const std::vector<TSkinRect> rects = SkinRectangles(rows, width, height, stride);
  // One region from all rectangles at once, rather than one region operation per key pixel.
  std::vector<uint8_t> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(rects.size());
  header->rcBound = {0, 0, width, height};
  auto* out = reinterpret_cast<RECT*>(data.data() + sizeof(RGNDATAHEADER));
  for (size_t i = 0; i < rects.size(); ++i)
    out[i] = {rects[i].Left, rects[i].Top, rects[i].Right, rects[i].Bottom};
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                         reinterpret_cast<const RGNDATA*>(data.data()));
}

// The extra width is made of copies of the columns at a quarter and at three quarters of the
// picture, half on each side of its middle, where a skin's bands run straight across: its outline,
// its corners and an ornament in its middle keep their pixels, the middle moving right by half
// the extra width.
TBitmap WidenedPicture(const TBitmap& picture, int width) {
  const SIZE size = picture.Size();
  const int extra = width - size.cx, first = extra / 2, quarter = size.cx / 4,
            back = size.cx - quarter;
  const BITMAPINFO info = Rgb24Info(width, size.cy);
  void* bits = nullptr;
  TBitmap wide =
      TBitmap::Adopt(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  HDC source = CreateCompatibleDC(nullptr), target = CreateCompatibleDC(nullptr);
  HGDIOBJ oldSource = SelectObject(source, picture.Handle());
  HGDIOBJ oldTarget = SelectObject(target, wide.Handle());
  SetStretchBltMode(target, COLORONCOLOR);  // copies of pixels, never blends
  BitBlt(target, 0, 0, quarter, size.cy, source, 0, 0, SRCCOPY);
  StretchBlt(target, quarter, 0, first, size.cy, source, quarter, 0, 1, size.cy, SRCCOPY);
  BitBlt(target, quarter + first, 0, back - quarter, size.cy, source, quarter, 0, SRCCOPY);
  StretchBlt(target, back + first, 0, extra - first, size.cy, source, back - 1, 0, 1, size.cy,
             SRCCOPY);
  BitBlt(target, back + extra, 0, size.cx - back, size.cy, source, back, 0, SRCCOPY);
  SelectObject(source, oldSource);
  SelectObject(target, oldTarget);
  DeleteDC(source);
  DeleteDC(target);
  return wide;
}

void TSkinForm::ApplySkinShape(const TBitmap& picture) {
  ApplySkinShape(picture, TRegion(SkinRegion(picture)));
}

void TSkinForm::ApplySkinShape(const TBitmap& picture, TRegion outline) {
  SetBackground(picture);
  // The window owns the region from here on.
  if (SetWindowRgn(Handle(), outline.get(), TRUE)) outline.release();
}

void TSkinForm::FormMouseDown(TObject*, int, int X, int Y) {
  Dragging = true;
  DragX = X;
  DragY = Y;
}

void TSkinForm::FormMouseMove(TObject*, int X, int Y) {
  if (!Dragging) return;
  RECT window;
  GetWindowRect(Handle(), &window);
  SetWindowPos(Handle(), nullptr, window.left + X - DragX, window.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetWindowRect(Handle(), &window);
  SetWindowPos(Handle(), nullptr, window.left, window.top + Y - DragY, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TSkinForm::FormMouseUp(TObject*, int, int, int) { Dragging = false; }
