#include "ui/ImgBtn.h"

#include <windowsx.h>

#include <utility>

#include "ui/Forms.h"

TImgBtn::TImgBtn(TForm& owner, int left, int top, int width, int height)
    : TImage(owner, left, top, width, height, true) {}

void TImgBtn::SetPic(TBitmap picture) {
  PicRest = picture;
  SetPicture(std::move(picture));
}

void TImgBtn::MouseEnter() {
  if (!Supported) return;
  Hovered = true;
  SetPicture(Pressed ? PicPressed : PicHover);
  TWMMouse message{CM_MOUSEENTER_ID, 0, 0, 0, 0};
  if (OnMouseEnter) OnMouseEnter(message);
}

void TImgBtn::MouseLeave() {
  if (!Supported) return;
  Hovered = false;
  SetPicture(PicRest);
  TWMMouse message{CM_MOUSELEAVE_ID, 0, 0, 0, 0};
  if (OnMouseLeave) OnMouseLeave(message);
}

void TImgBtn::LeftButtonDown(TWMMouse& message) {
  SetMouseCapture(true);
  ClickBegun = true;
  if (!Supported) return;
  Pressed = true;
  if (Hovered) SetPicture(PicPressed);
  if (OnMouseDown) OnMouseDown(message);
}

void TImgBtn::LeftButtonUp(TWMMouse& message) {
  const bool click = ClickBegun;
  ClickBegun = false;
  SetMouseCapture(false);
  const POINT at{message.XPos, message.YPos};
  const RECT client{0, 0, Width, Height};
  if (click && PtInRect(&client, at) && OnClick) OnClick(this);
  if (!Supported) return;
  Pressed = false;
  if (Hovered) SetPicture(PicHover);
  if (OnMouseUp) OnMouseUp(message);
}

// The form tells the button of the pointer's coming and going, and hands it the presses on it.
LRESULT TImgBtn::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  TWMMouse mouse{message, static_cast<UINT>(wParam), static_cast<int16_t>(GET_X_LPARAM(lParam)),
                 static_cast<int16_t>(GET_Y_LPARAM(lParam)), 0};
  switch (message) {
    case CM_MOUSEENTER_ID:
      Guarded([&] { MouseEnter(); });
      return 0;
    case CM_MOUSELEAVE_ID:
      Guarded([&] { MouseLeave(); });
      return 0;
    case WM_LBUTTONDOWN:
      Guarded([&] { LeftButtonDown(mouse); });
      return 0;
    case WM_LBUTTONDBLCLK:
      SetMouseCapture(true);  // the release must still reach the button
      return 0;
    case WM_LBUTTONUP:
      Guarded([&] { LeftButtonUp(mouse); });
      return 0;
    default:
      return TImage::WndProc(message, wParam, lParam);
  }
}
