// The controls a form draws itself, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/UiFixture.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "util/Exceptions.h"

namespace {

// Receives the caption that a label sends back.
LRESULT CALLBACK CaptionReceiver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProcA(window, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  auto* received = reinterpret_cast<std::string*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  received->assign(static_cast<const char*>(data->lpData), data->cbData);
  return 1;
}

// The drawn controls of a form, asked through its window by their top-left corners.
TEST(DrawnControls, AnswerOtherProcessesThroughTheirForm) {
  TTestForm form;
  TGauge gauge(form, 20, 30, 100, 5, RGB(1, 2, 3));
  TLabel label(form, 20, 60, 200, 13, "Checking data\\\xe9t\xe9.dat", RGB(1, 2, 3),
               TLabel::taCenter);
  TImage hidden(form, 20, 80, 10, 10, false);
  const auto ask = [&](UINT message, int x, int y, LPARAM lParam = 0) {
    return SendMessageA(form.Handle(), message, MAKEWPARAM(x, y), lParam);
  };
  gauge.SetMaxValue(5000);
  gauge.SetProgress(1234);
  EXPECT_EQ(ask(WM_GAUGE_POSITION, 20, 30), 1234);
  EXPECT_EQ(ask(WM_GAUGE_MAX, 20, 30), 5000);
  gauge.SetMaxValue(1000);  // lowering the maximum lowers the position
  EXPECT_EQ(ask(WM_GAUGE_POSITION, 20, 30), 1000);
  EXPECT_THROW(gauge.SetMaxValue(-1), EInvalidOperation);
  EXPECT_EQ(ask(WM_CONTROL_SHOWN, 20, 30), 1);
  EXPECT_EQ(ask(WM_CONTROL_SHOWN, 20, 80), 0);
  for (const UINT message : {WM_GAUGE_POSITION, WM_CONTROL_SHOWN, WM_CONTROL_TEXT})
    EXPECT_EQ(ask(message, 21, 30), -1) << "no control has its corner there";
  EXPECT_EQ(ask(WM_GAUGE_POSITION, 20, 60), -1) << "a label is no gauge";

  WNDCLASSA receiverClass{};
  receiverClass.lpfnWndProc = CaptionReceiver;
  receiverClass.hInstance = GetModuleHandleA(nullptr);
  receiverClass.lpszClassName = "CaptionReceiver";
  RegisterClassA(&receiverClass);
  HWND receiver = CreateWindowExA(0, "CaptionReceiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  receiverClass.hInstance, nullptr);
  std::string received;
  SetWindowLongPtrA(receiver, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
  EXPECT_EQ(ask(WM_CONTROL_TEXT, 20, 60, reinterpret_cast<LPARAM>(receiver)), 1);
  EXPECT_EQ(received, "Checking data\\\xe9t\xe9.dat");
  DestroyWindow(receiver);
}

// What the screen shows at a point of a form's client area, once the form has painted.
COLORREF OnScreenAt(const TForm& form, int x, int y) {
  UpdateWindow(form.Handle());
  Pump();
  POINT at{x, y};
  ClientToScreen(form.Handle(), &at);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// A form paints its drawn controls over its background in creation order, and its background
// again where one was hidden, moved away or destroyed.
TEST(DrawnControls, ArePaintedInCreationOrderAndUncoverTheFormWhenTheyGo) {
  TTestForm form;
  const COLORREF face = GetSysColor(COLOR_BTNFACE), red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
  TImage below(form, 10, 10, 40, 40, true), above(form, 30, 30, 40, 40, true);
  below.SetPicture(SolidPicture(40, 40, red));
  above.SetPicture(SolidPicture(40, 40, blue));
  EXPECT_EQ(OnScreenAt(form, 15, 15), red);
  EXPECT_EQ(OnScreenAt(form, 35, 35), blue) << "the later control lies above";
  above.SetVisible(false);
  EXPECT_EQ(OnScreenAt(form, 35, 35), red);
  EXPECT_EQ(OnScreenAt(form, 65, 65), face);
  above.SetVisible(true);
  above.SetLeft(100);
  EXPECT_EQ(OnScreenAt(form, 35, 35), red);
  EXPECT_EQ(OnScreenAt(form, 65, 65), face);
  EXPECT_EQ(OnScreenAt(form, 105, 35), blue);
  {
    TImage gone(form, 150, 10, 20, 20, true);
    gone.SetPicture(SolidPicture(20, 20, blue));
    EXPECT_EQ(OnScreenAt(form, 155, 15), blue);
  }
  EXPECT_EQ(OnScreenAt(form, 155, 15), face);
}

// A transparent control shows the part of the form's picture that lies under it.
TEST(DrawnControls, ShowTheFormsPictureUnderThem) {
  TTestForm form;
  const COLORREF left = RGB(0, 150, 0), right = RGB(220, 220, 0);
  const TBitmap picture = SolidPicture(300, 200, left);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture.Handle());
  const RECT half{150, 0, 300, 200};
  HBRUSH brush = CreateSolidBrush(right);
  FillRect(dc, &half, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  form.SetBackground(picture);
  TLabel label(form, 140, 100, 20, 13, "", RGB(1, 2, 3), TLabel::taCenter);
  EXPECT_EQ(OnScreenAt(form, 145, 105), left);
  EXPECT_EQ(OnScreenAt(form, 155, 105), right);
  EXPECT_EQ(OnScreenAt(form, 20, 20), left);
  EXPECT_EQ(OnScreenAt(form, 280, 180), right);
}

}  // namespace
