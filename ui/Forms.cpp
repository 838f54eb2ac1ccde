#include "ui/Forms.h"

#include <objbase.h>
#include <ole2.h>
#include <windowsx.h>

#include <algorithm>
#include <utility>

#include "ui/Controls.h"

TApplication Application;

void TApplication::Initialize() {
  OleInitialize(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(1));
  windowClass.lpszClassName = "TApplication";
  RegisterClassA(&windowClass);
  // Of no size: the one task bar button of the program, as its forms are owned. It is shown when
  // the message loop starts, so that the main form is the first window shown and activated.
  Window = CreateWindowExA(0, "TApplication", TitleText.c_str(),
                           WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

void TApplication::SetTitle(const std::string& title) {
  TitleText = title;
  if (Window) SetWindowTextA(Window, title.c_str());
}

void TApplication::Run() {
  ShowWindow(Window, SW_SHOWNA);  // without taking the activation from the main form
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (Dialog && IsWindowVisible(Dialog) && IsDialogMessageA(Dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void TApplication::ShowException(const std::exception& error) const {
  if (OnException) return OnException(error);
  std::string text = error.what();
  if (!text.empty() && text.back() != '.') text += '.';
  MessageBoxA(GetActiveWindow(), text.c_str(), TitleText.c_str(), MB_OK | MB_ICONERROR);
}

TForm::TForm(const char* className, const char* caption, int clientWidth, int clientHeight)
    : NormalFont(CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             "MS Sans Serif")),
      Bold(CreateFontA(-11, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                       "MS Sans Serif")) {
  WNDCLASSA windowClass{};
  windowClass.style = CS_DBLCLKS;  // a button's double click is not two clicks
  windowClass.lpfnWndProc = Dispatch;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // the arrow
  windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(1));
  windowClass.lpszClassName = className;
  RegisterClassA(&windowClass);  // fails harmlessly when the class is there already
  Wnd = CreateWindowExA(0, className, caption, WS_POPUP | WS_CLIPCHILDREN, 0, 0, clientWidth,
                        clientHeight, Application.Handle(), nullptr, windowClass.hInstance, this);
}

TForm::~TForm() {
  for (const auto& [id, timer] : Timers) KillTimer(Wnd, id);
  if (Wnd) DestroyWindow(Wnd);
  DeleteObject(NormalFont);
  DeleteObject(Bold);
}

void TForm::SetBackground(const TBitmap& picture) {
  Background = &picture;
  InvalidateRect(Wnd, nullptr, TRUE);
}

// Copied from the picture where it is needed: a pattern brush of it would be a copy of the whole
// picture, which under Wine took 5 ms of the start.
void TForm::PaintBackground(HDC dc, const RECT& area, POINT at) const {
  if (!Background || Background->Empty()) {
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, Background->Handle());
  BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, source,
         at.x + area.left, at.y + area.top, SRCCOPY);
  SelectObject(source, old);
  DeleteDC(source);
}

void TForm::Show() { ShowWindow(Wnd, SW_SHOW); }
void TForm::Hide() { ShowWindow(Wnd, SW_HIDE); }
void TForm::Close() { PostMessageA(Wnd, WM_CLOSE, 0, 0); }
void TForm::SetEnabled(bool enabled) { EnableWindow(Wnd, enabled); }

void TForm::SetClientWidth(int width) {
  RECT client;
  GetClientRect(Wnd, &client);
  // Borderless: the window is its client area.
  SetWindowPos(Wnd, nullptr, 0, 0, width, client.bottom,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CentreOnScreen() {
  RECT work, own;
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(Wnd, &own);
  const int width = own.right - own.left, height = own.bottom - own.top;
  SetWindowPos(Wnd, nullptr, work.left + (work.right - work.left - width) / 2,
               work.top + (work.bottom - work.top - height) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CentreOver(const TForm& other) {
  RECT over, own;
  GetWindowRect(other.Wnd, &over);
  GetWindowRect(Wnd, &own);
  SetWindowPos(Wnd, nullptr, over.left + (over.right - over.left - (own.right - own.left)) / 2,
               over.top + (over.bottom - over.top - (own.bottom - own.top)) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Dialog navigation goes down the z-order: the first control goes on top, each next one right
// below the one before, all of them above the controls that take no focus.
void TForm::SetTabOrder(std::initializer_list<const TControl*> controls) {
  HWND above = HWND_TOP;
  for (const TControl* control : controls) {
    SetWindowPos(control->Handle(), above, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    above = control->Handle();
  }
}

UINT TForm::AddTimer(TTimer* timer) {
  Timers[NextTimer] = timer;
  return NextTimer++;
}

void TForm::RemoveTimer(UINT id) {
  KillTimer(Wnd, id);
  Timers.erase(id);
}

void TForm::AddGraphic(TGraphicControl* control) { Graphics.push_back(control); }

void TForm::RemoveGraphic(TGraphicControl* control) {
  Graphics.erase(std::find(Graphics.begin(), Graphics.end(), control));
  if (Pointed == control) Pointed = nullptr;
  if (Captured == control) CaptureMouse(nullptr);
}

void TForm::Hidden(TGraphicControl* control) {
  if (Captured == control) CaptureMouse(nullptr);
  if (Pointed == control) PointTo(nullptr);  // a control hidden under the pointer has left it
}

void TForm::Uncover(const RECT& area) { InvalidateRect(Wnd, &area, TRUE); }

void TForm::CaptureMouse(TGraphicControl* control) {
  if (control) {
    SetCapture(Wnd);
    Captured = control;
    return;
  }
  Captured = nullptr;
  if (GetCapture() == Wnd) ReleaseCapture();
  // The capture ended the leave tracking: arm it again.
  LeaveTracked = false;
  TrackLeave();
}

void TForm::TrackLeave() {
  if (LeaveTracked) return;
  TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Wnd, 0};
  LeaveTracked = TrackMouseEvent(&track) != 0;
}

void TForm::PaintGraphics() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Wnd, &paint);
  for (TGraphicControl* control : Graphics) {
    const RECT bounds = control->Bounds();
    RECT common;
    if (!control->Visible() || !IntersectRect(&common, &bounds, &paint.rcPaint)) continue;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    SetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
    control->Paint(dc);
    RestoreDC(dc, saved);
  }
  EndPaint(Wnd, &paint);
}

TGraphicControl* TForm::GraphicAt(POINT at) const {
  for (auto control = Graphics.rbegin(); control != Graphics.rend(); ++control) {
    const RECT bounds = (*control)->Bounds();
    if ((*control)->Visible() && PtInRect(&bounds, at)) return *control;
  }
  return nullptr;
}

TGraphicControl* TForm::GraphicCorneredAt(POINT at) const {
  for (auto control = Graphics.rbegin(); control != Graphics.rend(); ++control)
    if ((*control)->Bounds().left == at.x && (*control)->Bounds().top == at.y) return *control;
  return nullptr;
}

void TForm::PointTo(TGraphicControl* control) {
  if (control == Pointed) return;
  if (TGraphicControl* left = std::exchange(Pointed, control))
    left->WndProc(CM_MOUSELEAVE_ID, 0, 0);
  if (control) control->WndProc(CM_MOUSEENTER_ID, 0, 0);
}

// As the system does for child windows: the control under the pointer gets the message, in its
// own coordinates, unless a control holds the mouse; that one gets every message. The pointer
// coming over a control and leaving it is told to the control; while one holds the mouse, no
// other is told it has the pointer.
bool TForm::RouteMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSELEAVE) {
    LeaveTracked = false;
    if (!Captured) PointTo(nullptr);
    return true;
  }
  const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // While the form holds the mouse itself (it is dragged), the controls get none of it.
  TGraphicControl* under = !Captured && GetCapture() == Wnd ? nullptr : GraphicAt(at);
  if (message == WM_MOUSEMOVE) {
    TrackLeave();
    PointTo(Captured && under != Captured ? nullptr : under);
  }
  TGraphicControl* target = Captured ? Captured : under;
  if (!target) return false;
  const RECT bounds = target->Bounds();
  target->WndProc(message, wParam, MAKELPARAM(at.x - bounds.left, at.y - bounds.top));
  return true;
}

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (((message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK) || message == WM_MOUSELEAVE) &&
      RouteMouse(message, wParam, lParam))
    return 0;
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_PAINT:
      PaintGraphics();
      return 0;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lParam) != Wnd) Captured = nullptr;
      break;
    case WM_GAUGE_POSITION:
    case WM_GAUGE_MAX:
    case WM_CONTROL_SHOWN:
    case WM_CONTROL_TEXT: {
      TGraphicControl* control = GraphicCorneredAt({LOWORD(wParam), HIWORD(wParam)});
      if (!control) return -1;
      if (message == WM_CONTROL_SHOWN) return control->Visible() ? 1 : 0;
      return control->WndProc(message, 0, lParam);
    }
    case WM_DRAWN_CONTROLS: {
      std::vector<RECT> shown;
      for (const TGraphicControl* control : Graphics)
        if (control->Visible()) shown.push_back(control->Bounds());
      SendBack(reinterpret_cast<HWND>(lParam), Wnd, shown.data(), shown.size() * sizeof(RECT));
      return 1;
    }
    case WM_ERASEBKGND: {
      RECT area;
      GetClipBox(reinterpret_cast<HDC>(wParam), &area);
      PaintBackground(reinterpret_cast<HDC>(wParam), area, {0, 0});
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      if (TControl* control = TControl::FromHandle(reinterpret_cast<HWND>(lParam)))
        if (HBRUSH brush = control->CtlColor(reinterpret_cast<HDC>(wParam)))
          return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_TIMER:
      if (const auto timer = Timers.find(static_cast<UINT>(wParam)); timer != Timers.end()) {
        TTimer* fired = timer->second;
        Guarded([fired] { fired->Fire(); });
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetCapture(Wnd);  // the drag follows the pointer outside the window
      Guarded([&] { MouseDown(0, x, y); });
      return 0;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      Guarded([&] { MouseDown(message == WM_RBUTTONDOWN ? 1 : 2, x, y); });
      return 0;
    case WM_MOUSEMOVE:
      Guarded([&] { MouseMove(x, y); });
      return 0;
    case WM_LBUTTONUP:
      if (GetCapture() == Wnd) ReleaseCapture();
      Guarded([&] { MouseUp(0, x, y); });
      return 0;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      Guarded([&] { MouseUp(message == WM_RBUTTONUP ? 1 : 2, x, y); });
      return 0;
    default:
      break;
  }
  return DefWindowProcA(Wnd, message, wParam, lParam);
}

LRESULT CALLBACK TForm::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    form->Wnd = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!form) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    form->Wnd = nullptr;
    return DefWindowProcA(window, message, wParam, lParam);
  }
  return form->WndProc(message, wParam, lParam);
}
