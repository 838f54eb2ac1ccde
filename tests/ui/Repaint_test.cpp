// How often the drawn controls are painted, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/ui/UiFixture.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Skin.h"

namespace {

// A drawn control that counts its paints.
template <typename Control>
struct Counted : Control {
  using Control::Control;
  void Paint(HDC dc) override {
    ++Paints;
    Control::Paint(dc);
  }
  int Paints = 0;
};

// The pixels of a drawn control of form as the screen shows them, in rows.
std::vector<uint8_t> ScreenPixels(const TForm& form, const TControl& control) {
  RECT r = control.Bounds();
  MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  HDC screen = GetDC(nullptr);
  const TBitmap shot =
      TBitmap::Adopt(CreateCompatibleBitmap(screen, r.right - r.left, r.bottom - r.top));
  HDC copy = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(copy, shot.Handle());
  BitBlt(copy, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY);
  SelectObject(copy, old);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  int32_t stride = 0;
  return BitmapRows(shot, stride);
}

// The status line and a gauge changed thousands of times a second (a verification's files) are
// painted a few times a second, and what they show at the end is their last state.
TEST(Repaint, AControlChangedFasterThanItCanBePaintedShowsItsLastStateAfterFewPaints) {
  TTestForm form;
  Counted<TLabel> label(form, 10, 10, 200, 13, "", RGB(94, 127, 143), TLabel::taCenter);
  Counted<TGauge> gauge(form, 10, 40, 200, 5, RGB(0, 200, 0));
  gauge.SetMaxValue(200);
  // A count of changes, not a time: on a busy machine they take longer, and the paints they may
  // cost grow with the time they took.
  constexpr int changes = 2000;
  const auto start = std::chrono::steady_clock::now();
  for (int change = 0; change < changes; ++change) {
    label.SetCaption("Checking data\\file" + std::to_string(change) + ".dat");
    gauge.SetProgress(change % 201);
    Pump();
  }
  gauge.SetProgress(150);
  PumpUntil(0.3, [] { return false; });  // the last change's interval ends meanwhile
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int most = static_cast<int>(seconds / 0.040) + 2;
  // Throttled, they are far fewer than the changes even when these were slow.
  EXPECT_LT(label.Paints, changes / 4);
  EXPECT_LT(gauge.Paints, changes / 4);
  EXPECT_LE(label.Paints, most) << changes << " changes";
  EXPECT_LE(gauge.Paints, most) << changes << " changes";
  EXPECT_GT(label.Paints, 0);
  EXPECT_GT(gauge.Paints, 0);
  for (const TControl* control : std::initializer_list<const TControl*>{&label, &gauge}) {
    const std::vector<uint8_t> shown = ScreenPixels(form, *control);
    RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    Pump();
    EXPECT_TRUE(ScreenPixels(form, *control) == shown) << "the last change is not on screen";
  }
}

}  // namespace
