#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "util/Object.h"

class TBitmap;
class TControl;
class TGraphicControl;
class TTimer;

// The program as a whole: its title (shown on the task bar button and every error box), the
// hidden window that owns the forms and carries that button, and the message loop.
class TApplication {
 public:
  // Sets up COM on this thread (the window thread) and the owner window.
  void Initialize();
  const std::string& Title() const { return TitleText; }
  void SetTitle(const std::string& title);
  HWND Handle() const { return Window; }
  // Runs the message loop until the main form closes.
  void Run();
  // The error box of a handler that raised: the message with a final ".", the title, an icon.
  void ShowException(const std::exception& error) const;
  // When set, takes the place of the error box.
  std::function<void(const std::exception&)> OnException;
  // Lets the loop give keyboard navigation to a window's controls (tab between them).
  void SetDialog(HWND dialog) { Dialog = dialog; }

 private:
  std::string TitleText;
  HWND Window = nullptr;
  HWND Dialog = nullptr;
};

extern TApplication Application;

// Runs a handler; an error it raises is reported in the error box and the program goes on.
template <typename Handler>
void Guarded(Handler&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    Application.ShowException(error);
  }
}

// A borderless top-level window laid out in pixels: font "MS Sans Serif" of 11 pixels, a picture
// as its background, its children's notifications passed on to them, and the controls
// without a window drawn on its surface and handed the mouse messages over them.
class TForm : public TObject {
 public:
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;
  ~TForm() override;

  HWND Handle() const { return Wnd; }
  HFONT Font() const { return NormalFont; }
  HFONT BoldFont() const { return Bold; }
  // The form shows picture as its background from its top-left corner, whatever picture holds
  // from then on; picture lives as long as the form's window paints (a control of the form).
  void SetBackground(const TBitmap& picture);
  // Paints into area of dc the form's background, dc's origin lying at the form's point at.
  void PaintBackground(HDC dc, const RECT& area, POINT at) const;
  void Show();
  void Hide();
  void Close();
  void SetEnabled(bool enabled);
  void SetClientWidth(int width);
  void CentreOnScreen();
  void CentreOver(const TForm& other);
  // Tab and Shift+Tab move the focus through these controls in this order.
  void SetTabOrder(std::initializer_list<const TControl*> controls);
  UINT AddTimer(TTimer* timer);
  void RemoveTimer(UINT id);

 protected:
  // Creates the window (hidden) of the given class, with the given caption and client size.
  TForm(const char* className, const char* caption, int clientWidth, int clientHeight);
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The window's own mouse events; x and y in client coordinates.
  virtual void MouseDown(int /*button*/, int /*x*/, int /*y*/) {}
  virtual void MouseMove(int /*x*/, int /*y*/) {}
  virtual void MouseUp(int /*button*/, int /*x*/, int /*y*/) {}

 private:
  friend class TGraphicControl;

  static LRESULT CALLBACK Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  // The drawn controls' part of the form's life.
  void AddGraphic(TGraphicControl* control);
  void RemoveGraphic(TGraphicControl* control);
  void Hidden(TGraphicControl* control);
  // The form's background shows again in area.
  void Uncover(const RECT& area);
  // Null gives the mouse back.
  void CaptureMouse(TGraphicControl* control);
  TGraphicControl* MouseCaptureControl() const { return Captured; }

  void PaintGraphics();
  // The topmost shown drawn control at a point, or with its top-left corner there.
  TGraphicControl* GraphicAt(POINT at) const;
  TGraphicControl* GraphicCorneredAt(POINT at) const;
  // True when a drawn control took the mouse message.
  bool RouteMouse(UINT message, WPARAM wParam, LPARAM lParam);
  // Tells the controls that the pointer has left one and come over the other.
  void PointTo(TGraphicControl* control);
  void TrackLeave();

  HWND Wnd = nullptr;
  HFONT NormalFont;
  HFONT Bold;
  const TBitmap* Background = nullptr;
  std::map<UINT, TTimer*> Timers;
  UINT NextTimer = 1;
  std::vector<TGraphicControl*> Graphics;  // in creation order, bottom to top
  TGraphicControl* Pointed = nullptr;      // the drawn control under the pointer
  TGraphicControl* Captured = nullptr;     // the drawn control that holds the mouse
  bool LeaveTracked = false;               // the window is told when the pointer leaves it
};
