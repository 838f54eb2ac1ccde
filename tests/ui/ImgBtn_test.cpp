// The image button's pictures and events, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/ui/UiFixture.h"
#include "ui/Controls.h"
#include "ui/ImgBtn.h"
#include "ui/Skin.h"

namespace {

COLORREF FirstPixel(const TBitmap& picture) {
  int32_t stride = 0;
  const std::vector<uint8_t> rows = BitmapRows(picture, stride);
  return RGB(rows[2], rows[1], rows[0]);
}

// The button's pictures are one colour each, so the shown one is told by its first pixel.
struct ImgBtnTest : testing::Test {
  ImgBtnTest() : Button(Form, 10, 10, 50, 40) {
    Button.SetPic(SolidPicture(50, 40, kRest));
    Button.SetPicUp(SolidPicture(50, 40, kUp));
    Button.SetPicDown(SolidPicture(50, 40, kDown));
    Button.OnMouseEnter = [this](TWMMouse&) { Log += "enter "; };
    Button.OnMouseLeave = [this](TWMMouse&) { Log += "leave "; };
    Button.OnMouseDown = [this](TWMMouse& m) { Log += "down" + std::to_string(m.XPos) + " "; };
    Button.OnMouseUp = [this](TWMMouse&) { Log += "up "; };
    Button.OnClick = [this](TObject*) { Log += "click(" + Shown() + ") "; };
    // The real pointer stays away: the moves and presses below are the only ones.
    SetCursorPos(1000, 750);
    Pump();
    Log.clear();
  }
  // To the form, at (x, y) in the button.
  void Send(UINT message, int x, int y, WPARAM keys = 0) {
    SendMessageA(Form.Handle(), message, keys, MAKELPARAM(x + 10, y + 10));
  }
  std::string Shown() const {
    const COLORREF c = FirstPixel(Button.Picture());
    return c == kRest ? "Pic" : c == kUp ? "PicUp" : c == kDown ? "PicDown" : "?";
  }
  static constexpr COLORREF kRest = RGB(10, 10, 10), kUp = RGB(200, 200, 200),
                            kDown = RGB(90, 90, 90);
  TTestForm Form;
  TImgBtn Button;
  std::string Log;
};

TEST_F(ImgBtnTest, AClickShowsThePicturesInTurnAndClicksBeforeReturningToPicUp) {
  EXPECT_EQ(Shown(), "Pic");
  Send(WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(Shown(), "PicUp");
  Send(WM_LBUTTONDOWN, 6, 7, MK_LBUTTON);
  EXPECT_TRUE(Button.Pressed);
  EXPECT_EQ(Shown(), "PicDown");
  Send(WM_LBUTTONUP, 6, 7);
  EXPECT_EQ(Shown(), "PicUp");
  EXPECT_FALSE(Button.Pressed);
  EXPECT_EQ(Log, "enter down6 click(PicDown) up ");
}

TEST_F(ImgBtnTest, PressMoveOffAndReleaseOutsideGivesNoClick) {
  Send(WM_MOUSEMOVE, 5, 5);
  Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Send(WM_MOUSEMOVE, 80, 5, MK_LBUTTON);  // captured: moves outside still arrive
  EXPECT_EQ(Shown(), "Pic");
  Send(WM_MOUSEMOVE, 5, 6, MK_LBUTTON);
  EXPECT_EQ(Shown(), "PicDown");
  Send(WM_MOUSEMOVE, 80, 5, MK_LBUTTON);
  Send(WM_LBUTTONUP, 80, 5);
  EXPECT_EQ(Shown(), "Pic");
  EXPECT_FALSE(Button.Pressed);
  EXPECT_EQ(Log, "enter down5 leave enter leave up ");
}

TEST_F(ImgBtnTest, ArrivingWithTheButtonHeldElsewhereShowsPicUp) {
  Send(WM_MOUSEMOVE, 5, 5, MK_LBUTTON);
  EXPECT_EQ(Shown(), "PicUp");
}

TEST_F(ImgBtnTest, OtherButtonsAndDoubleClicks) {
  Send(WM_MOUSEMOVE, 5, 5);
  Send(WM_RBUTTONDOWN, 5, 5);
  Send(WM_RBUTTONUP, 5, 5);
  Send(WM_MBUTTONDOWN, 5, 5);
  EXPECT_EQ(Log, "enter ");
  Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Send(WM_LBUTTONUP, 5, 5);
  Send(WM_LBUTTONDBLCLK, 5, 5, MK_LBUTTON);
  EXPECT_EQ(Shown(), "PicUp");
  EXPECT_FALSE(Button.Pressed);
  Send(WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(Log, "enter down5 click(PicDown) up up ");
  EXPECT_EQ(Shown(), "PicUp");
}

TEST_F(ImgBtnTest, UnsupportedKeepsItsPictureButStillClicks) {
  Button.Supported = false;
  Send(WM_MOUSEMOVE, 5, 5);
  Send(WM_LBUTTONDOWN, 5, 5, MK_LBUTTON);
  Send(WM_LBUTTONUP, 5, 5);
  EXPECT_EQ(Shown(), "Pic");
  EXPECT_EQ(Log, "click(Pic) ");
}

TEST_F(ImgBtnTest, HiddenUnderThePointerItShowsPicWhenShownAgain) {
  Send(WM_MOUSEMOVE, 5, 5);
  Button.SetVisible(false);
  Button.SetVisible(true);
  EXPECT_EQ(Shown(), "Pic");
  EXPECT_FALSE(Button.Hovered);
}

}  // namespace
