#include "ui/Forms.h"

#include <objbase.h>
#include <ole2.h>
#include <windowsx.h>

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
  if (Background) DeleteObject(Background);
  DeleteObject(NormalFont);
  DeleteObject(Bold);
}

void TForm::SetBrush(HBRUSH brush) {
  if (Background) DeleteObject(Background);
  Background = brush;
  InvalidateRect(Wnd, nullptr, TRUE);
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

LRESULT TForm::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (message) {
    case WM_ERASEBKGND:
      if (!Background) break;
      {
        RECT client;
        GetClientRect(Wnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, Background);
      }
      return 1;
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
