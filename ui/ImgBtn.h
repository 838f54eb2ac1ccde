#pragma once

#include <functional>
#include <utility>

#include "ui/Controls.h"

// The mouse message as the button's events receive it.
struct TWMMouse {
  UINT Msg;
  UINT Keys;
  int16_t XPos;
  int16_t YPos;
  LRESULT Result;
};

using TOnMouseEvent = std::function<void(TWMMouse& Msg)>;

// A picture that swaps between three pictures: Pic at rest, PicUp while the pointer is over it,
// PicDown while it is pressed as well; with events for enter, leave, press and release.
class TImgBtn : public TImage {
 public:
  TImgBtn(TForm& owner, int left, int top, int width, int height);

  const TBitmap& Pic() const { return PicRest; }
  const TBitmap& PicDown() const { return PicPressed; }
  const TBitmap& PicUp() const { return PicHover; }
  // Writing Pic shows it at once; the other two take effect at the next event that shows them.
  void SetPic(TBitmap picture);
  void SetPicDown(TBitmap picture) { PicPressed = std::move(picture); }
  void SetPicUp(TBitmap picture) { PicHover = std::move(picture); }

  bool Hovered = false;
  bool Pressed = false;
  TOnMouseEvent OnMouseEnter;
  TOnMouseEvent OnMouseLeave;
  TOnMouseEvent OnMouseDown;
  TOnMouseEvent OnMouseUp;
  TNotifyEvent OnClick;
  // False: a plain picture that still reports clicks.
  bool Supported = true;

  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void MouseEnter();
  void MouseLeave();
  void LeftButtonDown(TWMMouse& message);
  void LeftButtonUp(TWMMouse& message);

  TBitmap PicRest;
  TBitmap PicHover;
  TBitmap PicPressed;
  bool ClickBegun = false;
};
