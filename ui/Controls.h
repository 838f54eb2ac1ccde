#pragma once

#include <windows.h>

#include <chrono>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "util/GaugeValues.h"
#include "util/Object.h"

class TForm;

// The header of 24-bit pixels in rows padded to 4 bytes; a negative height puts the top row first.
BITMAPINFO Rgb24Info(LONG width, LONG height);
// The bytes of one such row.
inline LONG Rgb24Stride(LONG width) { return (width * 3 + 3) & ~3; }

// A bitmap that is owned: copying copies the picture.
class TBitmap {
 public:
  TBitmap() = default;
  // Takes ownership of a bitmap made elsewhere.
  static TBitmap Adopt(HBITMAP bits) {
    TBitmap picture;
    picture.Bits = bits;
    return picture;
  }
  TBitmap(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept : Bits(other.Bits) { other.Bits = nullptr; }
  TBitmap& operator=(const TBitmap& other);
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap();

  HBITMAP Handle() const { return Bits; }
  bool Empty() const { return Bits == nullptr; }
  SIZE Size() const;

 private:
  HBITMAP Bits = nullptr;
};

struct TDeleteRegion {
  void operator()(HRGN region) const { DeleteObject(region); }
};
// A region that is owned.
using TRegion = std::unique_ptr<std::remove_pointer_t<HRGN>, TDeleteRegion>;

// The notifications a form sends a control it draws as the pointer comes over it and leaves it.
constexpr UINT CM_MOUSEENTER_ID = 0xB013;
constexpr UINT CM_MOUSELEAVE_ID = 0xB014;

// Other processes reach a control that its form draws through the form's window: sent to the
// form with the control's top-left corner as MAKEWPARAM(left, top), these are answered by the
// control there (-1 when there is none).
constexpr UINT WM_GAUGE_POSITION = WM_APP + 0x100;  // a gauge's position
constexpr UINT WM_GAUGE_MAX = WM_APP + 0x101;       // a gauge's maximum
constexpr UINT WM_CONTROL_SHOWN = WM_APP + 0x102;   // 1 when the control is shown, else 0
// A label's caption, sent back by WM_COPYDATA to the window whose handle is lParam.
constexpr UINT WM_CONTROL_TEXT = WM_APP + 0x103;
// Sent to a form alone: the bounds of its shown drawn controls, as RECTs in its client area,
// sent back likewise.
constexpr UINT WM_DRAWN_CONTROLS = WM_APP + 0x104;
// Sends bytes to another process's window by WM_COPYDATA, waiting 2 s at most; from is the
// sending window.
void SendBack(HWND to, HWND from, const void* bytes, size_t size);

// A control of a form, placed in pixels: a child window, or drawn by the form on its own surface
// (TGraphicControl). The form forwards the messages that its children send it (colours,
// commands) to the control they concern.
class TControl : public TObject {
 public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  ~TControl() override;

  // The control's window; null for a control that its form draws.
  HWND Handle() const { return Wnd; }
  virtual bool Visible() const;
  virtual void SetVisible(bool visible);
  RECT Bounds() const { return {Left, Top, Left + Width, Top + Height}; }
  void SetLeft(int left);
  void SetWidth(int width);

  // The control asked by WM_CTLCOLOR... for its colours; null when it takes the defaults.
  virtual HBRUSH CtlColor(HDC) { return nullptr; }
  // Window messages of the control's own window class; for a control that its form draws, the
  // mouse messages (in the control's coordinates) and the queries of other processes.
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

  static TControl* FromHandle(HWND window);

 protected:
  // A control of the form, in the form's client area or inside another control's window.
  TControl(TForm& owner, int left, int top, int width, int height, HWND parent = nullptr);
  // Creates the window, with every control of the form in creation order from bottom to top.
  void CreateHandle(const char* className, DWORD style, const char* text = "");
  // Moves or resizes the control from old to its bounds.
  virtual void Place(const RECT& old);
  // Paints the part of the form's background that lies under the control.
  void PaintParentBackground(HDC dc, const RECT& area) const;

  TForm& Owner;
  HWND Parent = nullptr;
  int Left, Top, Width, Height;
  HWND Wnd = nullptr;
};

// A control without a window of its own: its form paints it, in creation order below every child
// window, and hands it the mouse messages over it. Windows are costly to create and to show; a
// picture, a caption or a bar needs none.
class TGraphicControl : public TControl {
 public:
  ~TGraphicControl() override;
  bool Visible() const override { return Shown; }
  void SetVisible(bool visible) override;
  // Paints the control again soon.
  void Invalidate();
  // Draws the control; the origin is its top-left corner, and drawing is clipped to it.
  virtual void Paint(HDC dc) = 0;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  TGraphicControl(TForm& owner, int left, int top, int width, int height, bool visible);
  void Place(const RECT& old) override;
  // The mouse's messages go to this control until it lets go, wherever the pointer is.
  void SetMouseCapture(bool capture);

 private:
  bool Shown;
};

// Registers, once, a window class whose window procedure hands messages to the control.
const char* ControlClass(const char* name, UINT style = 0);

class TImage : public TGraphicControl {
 public:
  TImage(TForm& owner, int left, int top, int width, int height, bool visible);
  const TBitmap& Picture() const { return Displayed; }
  void SetPicture(TBitmap picture);
  void Paint(HDC dc) override;

 private:
  TBitmap Displayed;
};

// Invalidates a control at most every kRepaintInterval. The status line and the gauges change
// hundreds of times a second during a verification; painted after every change, under Wine each
// paint took the window thread about a millisecond, which the worker waited for. A change within
// the interval is painted when the interval ends.
class TRepaintThrottle {
 public:
  static constexpr std::chrono::milliseconds kRepaintInterval{40};

  // The timer runs on window, the control's form.
  TRepaintThrottle(TGraphicControl& control, HWND window) : Control(control), Window(window) {}
  ~TRepaintThrottle();
  TRepaintThrottle(const TRepaintThrottle&) = delete;
  TRepaintThrottle& operator=(const TRepaintThrottle&) = delete;
  void Invalidate();

 private:
  // The timer of the form's window, its identifier the throttle's address.
  static void CALLBACK Elapsed(HWND window, UINT, UINT_PTR id, DWORD);

  TGraphicControl& Control;
  HWND Window;
  std::chrono::steady_clock::time_point Last;  // of the last invalidation
  bool Pending = false;                        // the timer runs
};

// A transparent caption on the form.
class TLabel : public TGraphicControl {
 public:
  enum TAlignment { taLeftJustify, taCenter };
  // As large as its caption in its font (the form's when none is given), whatever the caption.
  TLabel(TForm& owner, int left, int top, const char* caption, COLORREF colour,
         HFONT font = nullptr);
  // Of a fixed size, the caption aligned in it.
  TLabel(TForm& owner, int left, int top, int width, int height, const char* caption,
         COLORREF colour, TAlignment alignment);
  const std::string& Caption() const { return Text; }
  void SetCaption(const std::string& text);
  void Paint(HDC dc) override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FitCaption();

  std::string Text;
  COLORREF Colour;
  TAlignment Alignment;
  HFONT Font;
  bool AutoSize;
  TRepaintThrottle Repaint{*this, Parent};
};

// A horizontal bar on black, without frame or text.
class TGauge : public TGraphicControl {
 public:
  TGauge(TForm& owner, int left, int top, int width, int height, COLORREF bar);
  void SetMaxValue(int32_t value);
  void SetProgress(int32_t value);
  const TGaugeValues& Values() const { return Gauge; }
  void Paint(HDC dc) override;
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF Bar;
  TGaugeValues Gauge;
  TRepaintThrottle Repaint{*this, Parent};
};

class TPanel : public TControl {
 public:
  TPanel(TForm& owner, int left, int top, int width, int height, bool visible);
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Fires OnTimer every Interval milliseconds while enabled; the form's thread runs it.
class TTimer : public TObject {
 public:
  TTimer(TForm& owner, UINT interval, TNotifyEvent onTimer);
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;
  void SetEnabled(bool enabled);
  void Fire() { OnTimer(this); }

 private:
  TForm& Owner;
  UINT Interval;
  TNotifyEvent OnTimer;
  bool Enabled = false;
  UINT Id = 0;
};

// A flat push button: its caption on the form's background, a click on release over it.
class TSpeedButton : public TControl {
 public:
  TSpeedButton(TForm& owner, int left, int top, int width, int height, const char* caption,
               COLORREF colour, HFONT font, TNotifyEvent onClick);
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF Colour;
  HFONT Font;
  TNotifyEvent OnClick;
  bool Down = false;
  bool Hot = false;
};

// A system control with its own background and text colours.
class TColouredControl : public TControl {
 public:
  HBRUSH CtlColor(HDC dc) override;
  ~TColouredControl() override;

 protected:
  TColouredControl(TForm& owner, int left, int top, int width, int height, COLORREF background,
                   COLORREF text);

 private:
  HBRUSH Brush;
  COLORREF Text;
};

// A drop-down list: the user picks an item but cannot type.
class TComboBox : public TColouredControl {
 public:
  TComboBox(TForm& owner, int left, int top, int width, int height,
            const std::vector<const char*>& items, HFONT font);
  int ItemIndex() const;  // -1 when none is selected
  void SetItemIndex(int index);
};

class TCheckBox : public TColouredControl {
 public:
  // At least as wide as its box and its caption in font need, whatever the font.
  TCheckBox(TForm& owner, int left, int top, int width, int height, const char* caption,
            HFONT font);
  bool Checked() const;
  void SetChecked(bool checked);
};
