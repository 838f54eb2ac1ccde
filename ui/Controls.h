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

// A child window of a form, placed in pixels. The form forwards the messages that its children
// send it (colours, commands) to the control they concern.
class TControl : public TObject {
 public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  ~TControl() override;

  HWND Handle() const { return Wnd; }
  bool Visible() const;
  void SetVisible(bool visible);
  void SetEnabled(bool enabled);
  RECT Bounds() const { return {Left, Top, Left + Width, Top + Height}; }
  void SetLeft(int left);
  void SetWidth(int width);

  // The control asked by WM_CTLCOLOR... for its colours; null when it takes the defaults.
  virtual HBRUSH CtlColor(HDC) { return nullptr; }
  // Window messages of the control's own window class.
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

  static TControl* FromHandle(HWND window);

 protected:
  // A control of the form, in the form's client area or inside another control's window.
  TControl(TForm& owner, int left, int top, int width, int height, HWND parent = nullptr);
  // Creates the window, with every control of the form in creation order from bottom to top.
  void CreateHandle(const char* className, DWORD style, const char* text = "");
  HWND ParentHandle() const;
  // Paints the part of the form's background that lies under the control.
  void PaintParentBackground(HDC dc, const RECT& area) const;

  TForm& Owner;
  HWND Parent = nullptr;
  int Left, Top, Width, Height;
  HWND Wnd = nullptr;
};

// Registers, once, a window class whose window procedure hands messages to the control.
const char* ControlClass(const char* name, UINT style = 0);

class TImage : public TControl {
 public:
  TImage(TForm& owner, int left, int top, int width, int height, bool visible);
  const TBitmap& Picture() const { return Shown; }
  void SetPicture(TBitmap picture);
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  TBitmap Shown;
};

// Invalidates a control's window at most every kRepaintInterval. The status line and the gauges
// change hundreds of times a second during a verification; painted after every change, under
// Wine each paint took the window thread about a millisecond, which the worker waited for. A
// change within the interval is painted when the interval ends.
class TRepaintThrottle {
 public:
  static constexpr std::chrono::milliseconds kRepaintInterval{40};

  void Invalidate(HWND window);
  // True when the message was the throttle's own timer, which it has handled.
  bool Handled(HWND window, UINT message, WPARAM wParam);

 private:
  std::chrono::steady_clock::time_point Last;  // of the last invalidation
  bool Pending = false;                        // the timer runs
};

// A transparent caption on the form.
class TLabel : public TControl {
 public:
  enum TAlignment { taLeftJustify, taCenter };
  // As large as its caption in its font (the form's when none is given), whatever the caption.
  TLabel(TForm& owner, int left, int top, const char* caption, COLORREF colour,
         HFONT font = nullptr);
  // Of a fixed size, the caption aligned in it.
  TLabel(TForm& owner, int left, int top, int width, int height, const char* caption,
         COLORREF colour, TAlignment alignment);
  std::string Caption() const;
  void SetCaption(const std::string& text);
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void FitCaption();

  COLORREF Colour;
  TAlignment Alignment;
  HFONT Font;
  bool AutoSize;
  TRepaintThrottle Repaint;
};

// Answers a gauge's position (WM_GAUGE_POSITION) and maximum (WM_GAUGE_MAX) to any process.
constexpr UINT WM_GAUGE_POSITION = WM_APP + 0x100;
constexpr UINT WM_GAUGE_MAX = WM_APP + 0x101;

// A horizontal bar on black, without frame or text.
class TGauge : public TControl {
 public:
  TGauge(TForm& owner, int left, int top, int width, int height, COLORREF bar);
  void SetMaxValue(int32_t value);
  void SetProgress(int32_t value);
  const TGaugeValues& Values() const { return Gauge; }
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF Bar;
  TGaugeValues Gauge;
  TRepaintThrottle Repaint;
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
