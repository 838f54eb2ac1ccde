#include "ui/ImgBtn.h"

#include <windowsx.h>

#include <utility>

#include "ui/Forms.h"

TImgBtn::TImgBtn(TForm& owner, int left, int top, int width, int height)
    : TImage(owner, left, top, width, height, true) {
  // Double clicks arrive as their own message, which the button leaves unhandled.
  SetClassLongPtrA(Wnd, GCL_STYLE, GetClassLongPtrA(Wnd, GCL_STYLE) | CS_DBLCLKS);
}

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
  SetCapture(Wnd);
  ClickBegun = true;
  if (!Supported) return;
  Pressed = true;
  if (Hovered) SetPicture(PicPressed);
  if (OnMouseDown) OnMouseDown(message);
}

void TImgBtn::LeftButtonUp(TWMMouse& message) {
  const bool click = ClickBegun;
  ClickBegun = false;
  if (GetCapture() == Wnd) ReleaseCapture();
  if (LeaveTracked) {  // the capture ended the leave tracking: arm it again
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Wnd, 0};
    TrackMouseEvent(&track);
  }
  const POINT at{message.XPos, message.YPos};
  const RECT client{0, 0, Width, Height};
  if (click && PtInRect(&client, at) && OnClick) OnClick(this);
  if (!Supported) return;
  Pressed = false;
  if (Hovered) SetPicture(PicHover);
  if (OnMouseUp) OnMouseUp(message);
}

void TImgBtn::TrackPointer(int x, int y) {
  const POINT at{x, y};
  const RECT client{0, 0, Width, Height};
  const bool inside = PtInRect(&client, at) != 0;
  if (inside && !LeaveTracked) {
    LeaveTracked = true;
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Wnd, 0};
    TrackMouseEvent(&track);
    MouseEnter();
  } else if (!inside && LeaveTracked && GetCapture() == Wnd) {
    LeaveTracked = false;
    MouseLeave();
  }
}

LRESULT TImgBtn::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  TWMMouse mouse{message, static_cast<UINT>(wParam), static_cast<int16_t>(GET_X_LPARAM(lParam)),
                 static_cast<int16_t>(GET_Y_LPARAM(lParam)), 0};
  switch (message) {
    case WM_MOUSEMOVE:
      Guarded([&] { TrackPointer(mouse.XPos, mouse.YPos); });
      return 0;
    case WM_MOUSELEAVE:
      // Also sent when the capture is taken; while pressed, moves decide.
      if (GetCapture() == Wnd) return 0;
      if (LeaveTracked) {
        LeaveTracked = false;
        Guarded([&] { MouseLeave(); });
      }
      return 0;
    case WM_SHOWWINDOW:
      // A button hidden under the pointer has left it.
      if (!wParam && LeaveTracked) {
        LeaveTracked = false;
        Guarded([&] { MouseLeave(); });
      }
      break;
    case WM_LBUTTONDOWN:
      Guarded([&] { LeftButtonDown(mouse); });
      return 0;
    case WM_LBUTTONDBLCLK:
      SetCapture(Wnd);  // the release must still reach the button
      return 0;
    case WM_LBUTTONUP:
      Guarded([&] { LeftButtonUp(mouse); });
      return 0;
    default:
      break;
  }
  return TImage::WndProc(message, wParam, lParam);
}
