/*
 * Implements a form's controls, of two kinds. Those with a window keep their object's address in
 * its user data, through which ControlProc passes messages on to WndProc. Graphic ones have no
 * window: they register with the owner form, invalidate their area of the parent window and draw
 * in Paint. Changes of place go through Place, which gets the old bounds because a graphic control
 * must have them uncovered. Labels and gauges that change quickly send their repaints through
 * TRepaintThrottle, which joins several changes into one.
 */
#include "ui/Controls.h"

#include <uxtheme.h>
#include <windowsx.h>

#include <utility>

#include "platform/system_library.h"
#include "ui/Forms.h"

namespace {
// Text on what is already painted below it.
void DrawCaption(HDC dc, RECT area, const std::string& text, COLORREF colour, HFONT font,
                 UINT format) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  // The previous font is put back below, as the caller goes on owning both the device context and
  // the font.
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
            format | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

// The size of a caption in font, measured as it is drawn in window.
SIZE CaptionSize(HWND window, HFONT font, const std::string& text) {
  // DT_CALCRECT draws nothing but stretches the rectangle to fit the text; as it starts at 0, 0,
  // its right and bottom are the size. The other flags have to match those of DrawCaption, or the
  // measure would not fit the drawing.
  RECT area{0, 0, 0, 0};
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &area,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return {area.right, area.bottom};
}

// Draws the control in the plain style, whose colours it takes (themed lists ignore them).
void DropVisualStyle(HWND window) {
  // Looked up at the first call and kept for the later ones.
  static const auto setWindowTheme =
      platform::SystemFunction<decltype(SetWindowTheme)>("uxtheme.dll", "SetWindowTheme");
  setWindowTheme(window, L"", L"");
}

// The window procedure of the classes that ControlClass registers. Messages sent while the window
// is being created come before CreateHandle has stored the object, and those of its destruction
// after the destructor has cleared it; both get the default handling. COMBOBOX and BUTTON windows
// keep the system's own procedure.
LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (TControl* control = TControl::FromHandle(window))
    return control->WndProc(message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}
}  // namespace

// Describes uncompressed pixels. A positive height means that the bottom row comes first, a
// negative one the top row. Rows are padded to a multiple of four bytes: 5 pixels of 24 bits take
// 15 bytes, stored as 16. A caller may change the bit count afterwards, as TArtwork's decoding
// does.
BITMAPINFO Rgb24Info(LONG width, LONG height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Copies the pixels, not just the handle, since each object deletes its own bitmap. An empty
// bitmap gives an empty copy, and so does a failed CopyImage.
TBitmap::TBitmap(const TBitmap& other)
    : Bits(other.Bits ? static_cast<HBITMAP>(
                            CopyImage(other.Bits, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))
                      : nullptr) {}

// The copy is made first and then swapped in; its destructor deletes the bitmap held until now.
TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    TBitmap copy(other);
    std::swap(Bits, copy.Bits);
  }
  return *this;
}

// The old bitmap passes to other, which deletes it when it is destroyed or hands it on.
TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  std::swap(Bits, other.Bits);
  return *this;
}

// The bitmap must not be selected into a device context any more, as DeleteObject fails on one
// that is.
TBitmap::~TBitmap() {
  if (Bits) DeleteObject(Bits);
}

// An empty bitmap measures 0 by 0, because info starts zeroed.
SIZE TBitmap::Size() const {
  BITMAP info{};
  if (Bits) GetObjectA(Bits, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

// Windows carries the bytes over to the receiver for the length of the call, so they need to last
// only until it returns. The wait is limited to 2000 ms and given up early for a hung receiver; a
// failure is not reported.
void SendBack(HWND to, HWND from, const void* bytes, size_t size) {
  COPYDATASTRUCT data{0, static_cast<DWORD>(size), const_cast<void*>(bytes)};
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                      reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 2000, &answer);
}

// The first control of a class registers it and later ones find it, so style counts only at that
// first call. No background brush is set: the controls see to their own background.
const char* ControlClass(const char* name, UINT style) {
  WNDCLASSA windowClass{};
  if (!GetClassInfoA(GetModuleHandleA(nullptr), name, &windowClass)) {
    windowClass.style = style;
    windowClass.lpfnWndProc = ControlProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
  }
  return name;
}

// Only records the place; a derived class that wants a window calls CreateHandle. Without a parent
// the control lies directly on the form.
TControl::TControl(TForm& owner, int left, int top, int width, int height, HWND parent)
    : Owner(owner),
      Parent(parent ? parent : owner.Handle()),
      Left(left),
      Top(top),
      Width(width),
      Height(height) {}

TControl::~TControl() {
  if (Wnd) {
    // Destroying a window sends it messages. By now the derived part of the object is gone, so the
    // link is cut first and ControlProc handles them by default.
    SetWindowLongPtrA(Wnd, GWLP_USERDATA, 0);
    DestroyWindow(Wnd);
  }
}

void TControl::CreateHandle(const char* className, DWORD style, const char* text) {
  Wnd = CreateWindowExA(0, className, text, WS_CHILD | WS_CLIPSIBLINGS | style, Left, Top, Width,
                        Height, Parent, nullptr, GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(Wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Later controls lie above earlier ones.
  SetWindowPos(Wnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Meaningful only for windows made by CreateHandle, as others may keep something else in their
// user data. Null before the object is stored and after it is cleared.
TControl* TControl::FromHandle(HWND window) {
  return reinterpret_cast<TControl*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// Reads the control's own style bit, so a control counts as visible even while its parent is
// hidden.
bool TControl::Visible() const { return (GetWindowLongA(Wnd, GWL_STYLE) & WS_VISIBLE) != 0; }
void TControl::SetVisible(bool visible) { ShowWindow(Wnd, visible ? SW_SHOWNA : SW_HIDE); }

void TControl::SetLeft(int left) {
  // Taken before Left changes, since Place needs to know which area is left behind.
  const RECT old = Bounds();
  Left = left;
  Place(old);
}

void TControl::SetWidth(int width) {
  const RECT old = Bounds();
  Width = width;
  Place(old);
}

// Windows itself repaints what a moved window uncovers, so the old bounds are not needed here. The
// stacking order set by CreateHandle is kept.
void TControl::Place(const RECT&) {
  SetWindowPos(Wnd, nullptr, Left, Top, Width, Height, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TControl::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(Wnd, message, wParam, lParam);
}

// Paints the form's background into dc as it looks behind this control, for which the form needs
// the control's origin in its own coordinates. A graphic control's Left and Top are that already.
// A window may lie in a panel and is mapped: at 10, 20 in a borderless panel at 100, 50 it gives
// 110, 70.
void TControl::PaintParentBackground(HDC dc, const RECT& area) const {
  POINT at{Left, Top};
  if (Wnd) {
    at = {0, 0};
    MapWindowPoints(Wnd, Owner.Handle(), &at, 1);
  }
  Owner.PaintBackground(dc, area, at);
}

TGraphicControl::TGraphicControl(TForm& owner, int left, int top, int width, int height,
                                 bool visible)
    : TControl(owner, left, top, width, height), Shown(visible) {
  // With no window of its own, the control depends on the form to know of it; the destructor takes
  // it off again.
  Owner.AddGraphic(this);
  Invalidate();
}

TGraphicControl::~TGraphicControl() {
  Owner.RemoveGraphic(this);
  // A hidden control has had its area uncovered by SetVisible already.
  if (Shown) Owner.Uncover(Bounds());
}

void TGraphicControl::SetVisible(bool visible) {
  if (visible == Shown) return;
  // Set before Invalidate, which does nothing for a hidden control; for the same reason hiding has
  // to go through Uncover.
  Shown = visible;
  if (Shown) {
    Invalidate();
  } else {
    Owner.Hidden(this);
    Owner.Uncover(Bounds());
  }
}

void TGraphicControl::Invalidate() {
  const RECT area = Bounds();
  // The area is in the parent's coordinates. FALSE leaves out erasing the background first.
  if (Shown) InvalidateRect(Parent, &area, FALSE);
}

// A move touches two areas, the one left and the one now taken. A hidden control just keeps its
// new bounds until it is shown.
void TGraphicControl::Place(const RECT& old) {
  if (!Shown) return;
  Owner.Uncover(old);
  Invalidate();
}

// What TLabel and TGauge do not answer ends here with -1, as there is no window whose default
// procedure could take it.
LRESULT TGraphicControl::WndProc(UINT, WPARAM, LPARAM) { return -1; }

void TGraphicControl::SetMouseCapture(bool capture) {
  if (capture)
    Owner.CaptureMouse(this);
  else if (Owner.MouseCaptureControl() == this)
    Owner.CaptureMouse(nullptr);
}

TRepaintThrottle::~TRepaintThrottle() {
  // The timer's ID is this object's address, which Elapsed turns back into a pointer, so the timer
  // must not outlive the object.
  if (Pending) KillTimer(Window, reinterpret_cast<UINT_PTR>(this));
}

// The first change after a quiet spell is painted at once. Further ones within the interval start
// a single timer, and its repaint shows whatever state the control has by then, so the last change
// is not lost.
void TRepaintThrottle::Invalidate() {
  if (Pending) return;  // the timer paints the change
  const auto now = std::chrono::steady_clock::now();
  if (now - Last >= kRepaintInterval) {
    Last = now;
    Control.Invalidate();
    return;
  }
  // Rounded up so that the timer does not come before the interval is over: if 29.5 ms are left,
  // it waits 30 ms.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(Last + kRepaintInterval - now);
  Pending = SetTimer(Window, reinterpret_cast<UINT_PTR>(this), static_cast<UINT>(wait.count()),
                     &Elapsed) != 0;
  if (!Pending) Control.Invalidate();  // no timer to be had: paint now
}

void CALLBACK TRepaintThrottle::Elapsed(HWND window, UINT, UINT_PTR id, DWORD) {
  // Windows timers repeat until killed; this one is meant to fire once.
  KillTimer(window, id);
  auto* throttle = reinterpret_cast<TRepaintThrottle*>(id);
  throttle->Pending = false;
  throttle->Last = std::chrono::steady_clock::now();
  throttle->Control.Invalidate();
}

TImage::TImage(TForm& owner, int left, int top, int width, int height, bool visible)
    : TGraphicControl(owner, left, top, width, height, visible) {}

// The move assignment swaps, so the previous bitmap ends up in the parameter and is deleted on
// return. The control keeps its size whatever the picture's is.
void TImage::SetPicture(TBitmap picture) {
  Displayed = std::move(picture);
  Invalidate();
}

void TImage::Paint(HDC dc) {
  if (Displayed.Empty()) {
    const RECT client{0, 0, Width, Height};
    PaintParentBackground(dc, client);
    return;
  }
  // The picture is copied pixel for pixel, without scaling, and anything beyond Width and Height
  // is cut off. It is deselected afterwards so that it can be selected or deleted again.
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, Displayed.Handle());
  BitBlt(dc, 0, 0, Width, Height, source, 0, 0, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

TLabel::TLabel(TForm& owner, int left, int top, const char* caption, COLORREF colour, HFONT font)
    : TGraphicControl(owner, left, top, 0, 0, true),
      Text(caption),
      Colour(colour),
      Alignment(taLeftJustify),
      Font(font ? font : owner.Font()),
      AutoSize(true) {
  // The label starts at 0 by 0 and gets its size here, once text and font are set.
  FitCaption();
}

// A label of fixed size: later captions do not resize it, and the alignment places them within its
// width.
TLabel::TLabel(TForm& owner, int left, int top, int width, int height, const char* caption,
               COLORREF colour, TAlignment alignment)
    : TGraphicControl(owner, left, top, width, height, true),
      Text(caption),
      Colour(colour),
      Alignment(alignment),
      Font(owner.Font()),
      AutoSize(false) {}

// Measured as it is drawn, so that the caption is never cut, whatever font the system gives.
void TLabel::FitCaption() {
  const SIZE size = CaptionSize(Parent, Font, Text);
  if (size.cx == Width && size.cy == Height) return;
  // The old bounds go to Place so that a shorter caption leaves nothing of the longer one behind.
  const RECT old = Bounds();
  Width = size.cx;
  Height = size.cy;
  Place(old);
}

void TLabel::SetCaption(const std::string& text) {
  if (text == Text) return;
  Text = text;
  if (AutoSize) FitCaption();
  // A changed size has been repainted by Place already, past the throttle; this covers a new
  // caption of the same size.
  Repaint.Invalidate();
}

void TLabel::Paint(HDC dc) {
  // Transparent: the form's background under the label, then the text.
  const RECT client{0, 0, Width, Height};
  PaintParentBackground(dc, client);
  DrawCaption(dc, client, Text, Colour, Font, Alignment == taCenter ? DT_CENTER : DT_LEFT);
}

LRESULT TLabel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_CONTROL_TEXT) return TGraphicControl::WndProc(message, wParam, lParam);
  // lParam names the window that asked. The text goes there as WM_COPYDATA without a terminating
  // zero, so its length is the size sent, and Parent stands as the sender because a label has no
  // window.
  SendBack(reinterpret_cast<HWND>(lParam), Parent, Text.data(), Text.size());
  return 1;
}

TGauge::TGauge(TForm& owner, int left, int top, int width, int height, COLORREF bar)
    : TGraphicControl(owner, left, top, width, height, true), Bar(bar) {}

void TGauge::SetMaxValue(int32_t value) {
  // Repaints only when Gauge returns true, which spares the calls that change nothing to be seen.
  if (Gauge.SetMaxValue(value)) Repaint.Invalidate();
}

void TGauge::SetProgress(int32_t value) {
  if (Gauge.SetProgress(value)) Repaint.Invalidate();
}

void TGauge::Paint(HDC dc) {
  // Whole pixels, rounded down: 33 percent of a width of 150 gives 49. At zero or below the bar is
  // empty. The two rectangles meet at filled and cover the whole control, so no background is
  // painted first.
  const int filled = Gauge.Percent() > 0 ? Width * Gauge.Percent() / 100 : 0;
  const RECT bar{0, 0, filled, Height}, rest{filled, 0, Width, Height};
  HBRUSH barBrush = CreateSolidBrush(Bar);
  FillRect(dc, &bar, barBrush);
  DeleteObject(barBrush);
  FillRect(dc, &rest, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

LRESULT TGauge::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GAUGE_POSITION) return Gauge.Progress();
  if (message == WM_GAUGE_MAX) return Gauge.MaxValue();
  return TGraphicControl::WndProc(message, wParam, lParam);
}

TPanel::TPanel(TForm& owner, int left, int top, int width, int height, bool visible)
    : TControl(owner, left, top, width, height) {
  // WS_CLIPCHILDREN keeps the panel's fill from painting over the controls that lie in it.
  CreateHandle(ControlClass("TPanel"), WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0));
}

LRESULT TPanel::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT client{0, 0, Width, Height};
    FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
    // Tells Windows that the background is done. The system colour's brush belongs to the system
    // and is not deleted.
    return 1;
  }
  return TControl::WndProc(message, wParam, lParam);
}

TTimer::TTimer(TForm& owner, UINT interval, TNotifyEvent onTimer)
    : Owner(owner), Interval(interval), OnTimer(std::move(onTimer)) {
  SetEnabled(true);
}

TTimer::~TTimer() { SetEnabled(false); }

void TTimer::SetEnabled(bool enabled) {
  // Enabling a running timer again neither registers it twice nor restarts its interval.
  if (enabled == Enabled) return;
  Enabled = enabled;
  if (enabled) {
    Id = Owner.AddTimer(this);
    // Without a callback, WM_TIMER goes to the form's window with this ID.
    SetTimer(Owner.Handle(), Id, Interval, nullptr);
  } else {
    Owner.RemoveTimer(Id);
  }
}

TSpeedButton::TSpeedButton(TForm& owner, int left, int top, int width, int height,
                           const char* caption, COLORREF colour, HFONT font, TNotifyEvent onClick)
    : TControl(owner, left, top, width, height),
      Colour(colour),
      Font(font),
      OnClick(std::move(onClick)) {
  CreateHandle(ControlClass("TSpeedButton"), WS_VISIBLE, caption);
}

LRESULT TSpeedButton::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Reported as erased without drawing, because WM_PAINT covers the whole control; erasing
      // first would flicker.
      return 1;
    case WM_PAINT: {
      // Flat: only the caption until the pointer is over it, then a raised edge (sunken when
      // pressed).
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(Wnd, &paint);
      RECT client{0, 0, Width, Height};
      PaintParentBackground(dc, client);
      if (Hot || Down) DrawEdge(dc, &client, Down ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      // Holds 63 characters and the terminating zero; a longer caption is cut.
      char text[64];
      const int length = GetWindowTextA(Wnd, text, sizeof text);
      RECT area = client;
      if (Down) OffsetRect(&area, 1, 1);
      DrawCaption(dc, area, std::string(text, static_cast<size_t>(length)), Colour, Font,
                  DT_CENTER | DT_VCENTER);
      EndPaint(Wnd, &paint);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!Hot) {
        Hot = true;
        // Windows reports leaving only once per request, so it is asked for anew each time the
        // pointer enters.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Wnd, 0};
        TrackMouseEvent(&track);
        InvalidateRect(Wnd, nullptr, FALSE);
      }
      return 0;
    case WM_MOUSELEAVE:
      Hot = false;
      InvalidateRect(Wnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    // The second press of a quick pair can arrive as a double click; it counts as a press like the
    // first.
    case WM_LBUTTONDBLCLK:
      Down = true;
      // With the capture the release arrives here even when the pointer has left the button.
      SetCapture(Wnd);
      InvalidateRect(Wnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      // Kept before Down is reset: a release without a press here is no click. The state, the
      // capture and the repaint are all settled before OnClick runs.
      const bool click = Down;
      Down = false;
      ReleaseCapture();
      InvalidateRect(Wnd, nullptr, FALSE);
      // Signed coordinates, as a captured pointer may be left of or above the button. Releasing
      // outside cancels the click, and the right and bottom edges count as outside: x = 80 misses
      // a width of 80.
      const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const RECT client{0, 0, Width, Height};
      if (click && PtInRect(&client, at)) Guarded([this] { OnClick(this); });
      return 0;
    }
    default:
      return TControl::WndProc(message, wParam, lParam);
  }
}

TColouredControl::TColouredControl(TForm& owner, int left, int top, int width, int height,
                                   COLORREF background, COLORREF text)
    : TControl(owner, left, top, width, height), Brush(CreateSolidBrush(background)), Text(text) {}

TColouredControl::~TColouredControl() { DeleteObject(Brush); }

// Sets the colours for the control's text and returns the brush for the rest of its background.
// The background colour is read back from the brush, so that both agree. The brush stays this
// object's and must not be deleted by the caller.
HBRUSH TColouredControl::CtlColor(HDC dc) {
  SetTextColor(dc, Text);
  LOGBRUSH colour;
  GetObjectA(Brush, sizeof colour, &colour);
  SetBkColor(dc, colour.lbColor);
  return Brush;
}

TComboBox::TComboBox(TForm& owner, int left, int top, int width, int height,
                     const std::vector<const char*>& items, HFONT font)
    : TColouredControl(owner, left, top, width, height, RGB(47, 60, 83), RGB(202, 202, 202)) {
  // The height of a combo box window includes its drop-down list.
  Height = height + 13 * static_cast<int>(items.size()) + 4;
  CreateHandle("COMBOBOX", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST);
  DropVisualStyle(Wnd);
  SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The list is not sorted, so an item's index is its place in items.
  for (const char* item : items) SendMessageA(Wnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  // The index -1 means the field of the closed box, 0 the rows of the list.
  SendMessageA(Wnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 13);
  SendMessageA(Wnd, CB_SETITEMHEIGHT, 0, 13);
}

// Gives -1 while nothing is selected, as after construction.
int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageA(Wnd, CB_GETCURSEL, 0, 0)); }

void TComboBox::SetItemIndex(int index) {
  SendMessageA(Wnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

TCheckBox::TCheckBox(TForm& owner, int left, int top, int width, int height, const char* caption,
                     HFONT font)
    : TColouredControl(owner, left, top, width, height, RGB(34, 53, 83), RGB(202, 202, 202)) {
  CreateHandle("BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, caption);
  DropVisualStyle(Wnd);
  SendMessageA(Wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The box, then the caption half a digit after it inside a focus frame: a digit more than the
  // caption covers the gap and the frame.
  const int needed = GetSystemMetrics(SM_CXMENUCHECK) +
                     CaptionSize(Wnd, font, std::string("0").append(caption)).cx;
  // Only ever widened: a need of 103 turns a width of 95 into 103 and leaves 110 as it is.
  if (needed > Width) SetWidth(needed);
}

bool TCheckBox::Checked() const { return SendMessageA(Wnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Setting the mark this way sends the parent no click notification, unlike a click by the user.
void TCheckBox::SetChecked(bool checked) {
  SendMessageA(Wnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
