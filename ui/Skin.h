#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "ui/Controls.h"
#include "ui/Forms.h"

// The 24-bit pixels of a bitmap, top row first, rows padded to 4 bytes.
std::vector<uint8_t> BitmapRows(const TBitmap& picture, int32_t& stride);
// The picture less every pixel of its key colour, the colour of pixel (0, 0).
HRGN SkinRegion(const TBitmap& picture);
// The same of a picture's 24-bit pixels, as BitmapRows gives them.
HRGN SkinRegion(const uint8_t* rows, int32_t width, int32_t height, int32_t stride);

// The picture made width pixels wide, its edges and its middle drawn as they were.
TBitmap WidenedPicture(const TBitmap& picture, int width);

// A form that wears a skin: its background and outline come from a picture, and it is dragged by
// pressing anywhere on its own surface.
class TSkinForm : public TForm {
 protected:
  using TForm::TForm;

  // The window shows the picture, which lives as long as the form (a control's), and its
  // region becomes the picture less the key colour.
  void ApplySkinShape(const TBitmap& picture);
  // The same, with that outline worked out already.
  void ApplySkinShape(const TBitmap& picture, TRegion outline);

  void FormMouseDown(TObject* Sender, int Button, int X, int Y);
  void FormMouseMove(TObject* Sender, int X, int Y);
  void FormMouseUp(TObject* Sender, int Button, int X, int Y);

  void MouseDown(int button, int x, int y) override { FormMouseDown(this, button, x, y); }
  void MouseMove(int x, int y) override { FormMouseMove(this, x, y); }
  void MouseUp(int button, int x, int y) override { FormMouseUp(this, button, x, y); }

  bool Dragging = false;
  int32_t DragX = 0;
  int32_t DragY = 0;
};
