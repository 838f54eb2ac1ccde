// The settings window, under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/TestFiles.h"
#include "tests/ui/UiFixture.h"
#include "ui/Artwork.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/Frm2.h"

namespace {

// The settings window over an option file in a folder of the test's own.
struct SettingsTest : testing::Test {
  SettingsTest() : Saved(platform::CurrentFolder()) {
    CreateDirectoryA((Dir / "system").c_str(), nullptr);
    Application.OnException = [this](const std::exception& e) { Errors += e.what(); };
    platform::SetCurrentFolder(Dir / "");
  }
  ~SettingsTest() override {
    platform::SetCurrentFolder(Saved);
    Application.OnException = nullptr;
  }
  void WriteOptions(const std::string& text) { WriteFileBytes(Dir / "system\\option.ini", text); }
  std::string Read(const char* section, const char* key) {
    char text[256];
    GetPrivateProfileStringA(section, key, "<none>", text, sizeof text,
                             (Dir / "system\\option.ini").c_str());
    return text;
  }
  ScratchDir Dir;
  std::string Saved;
  std::string Errors;
  TTestForm Main;
};

TEST_F(SettingsTest, LoadsSelectionsFromTheOptionFileAndApplyWritesThemBack) {
  const struct {
    const char* Options;
    int Resolution, Colour, Rate;
    bool LowDetail, FullScreen;
    int Loot;
    const char *X, *Y, *Bits, *Refresh, *Looting;
  } cases[] = {
      {"[Video]\nGamePlayViewportX=1000\nGamePlayViewportY=400\nColorBits=24\nRefreshRate=0x3C\n"
       "StartupFullScreen=1\n[Game]\nPartyLooting=7\n",
       1, -1, 0, true, true, -1, "800", "600", "16", "60", "-1"},
      {"[Video]\nGamePlayViewportX=1920\nGamePlayViewportY=1080\nColorBits=32\n"
       "IsKeepMinFrameRate=FALSE\nStartupFullScreen=TRUE\n[Game]\nPartyLooting=3\n",
       -1, 0, -1, false, true, 3, "1920", "1080", "32", "<none>", "3"},
      {"[Other]\nkeep=me\n", -1, -1, -1, true, false, 0, "<none>", "<none>", "16", "<none>", "0"},
  };
  for (const auto& c : cases) {
    WriteOptions(c.Options);
    TArtwork artwork;
    TForm1 settings(Main, artwork);
    EXPECT_EQ(settings.ComboBox1.ItemIndex(), c.Resolution) << c.Options;
    EXPECT_EQ(settings.ComboBox2.ItemIndex(), c.Colour) << c.Options;
    EXPECT_EQ(settings.ComboBox3.ItemIndex(), c.Rate) << c.Options;
    EXPECT_EQ(settings.CheckBox1.Checked(), c.LowDetail) << c.Options;
    EXPECT_EQ(settings.CheckBox2.Checked(), c.FullScreen) << c.Options;
    EXPECT_EQ(settings.ComboBox4.ItemIndex(), c.Loot) << c.Options;
    EXPECT_TRUE(settings.CheckBox3.Checked());
    settings.SpeedButton1Click(&settings);
    EXPECT_EQ(Read("Video", "GamePlayViewportX"), c.X) << c.Options;
    EXPECT_EQ(Read("Video", "GamePlayViewportY"), c.Y) << c.Options;
    EXPECT_EQ(Read("Video", "ColorBits"), c.Bits) << c.Options;
    EXPECT_EQ(Read("Video", "RefreshRate"), c.Refresh) << c.Options;
    EXPECT_EQ(Read("Game", "PartyLooting"), c.Looting) << c.Options;
  }
  EXPECT_EQ(Read("Other", "keep"), "me");
  EXPECT_EQ(Errors, "");
}

TEST_F(SettingsTest, ABadTruthValueStopsLoadingWithItsMessage) {
  WriteOptions("[Video]\nIsKeepMinFrameRate=yes\nStartupFullScreen=1\n[Game]\nPartyLooting=2\n");
  TArtwork artwork;
  TForm1 settings(Main, artwork);
  EXPECT_EQ(Errors, "'yes' is not a valid boolean value");
  EXPECT_FALSE(settings.CheckBox2.Checked());
  EXPECT_EQ(settings.ComboBox4.ItemIndex(), -1);
  EXPECT_FALSE(settings.CheckBox3.Checked());
}

TEST_F(SettingsTest, WithoutAnOptionFileApplyWritesNothingAndCancelNeverWrites) {
  TArtwork artwork;
  TForm1 settings(Main, artwork);
  EXPECT_TRUE(settings.CheckBox1.Checked());
  EXPECT_EQ(settings.ComboBox4.ItemIndex(), 0);
  Main.SetEnabled(false);
  settings.Show();
  settings.SpeedButton1Click(&settings);
  EXPECT_FALSE(platform::FileExists(Dir / "system\\option.ini"));
  EXPECT_TRUE(IsWindowEnabled(Main.Handle()));
  EXPECT_FALSE(IsWindowVisible(settings.Handle()));
  WriteOptions("[Video]\nColorBits=32\n");
  settings.ComboBox2.SetItemIndex(1);
  settings.SpeedButton2Click(&settings);
  EXPECT_EQ(Read("Video", "ColorBits"), "32");
  EXPECT_EQ(settings.ComboBox2.ItemIndex(), 1);
}

TEST_F(SettingsTest, TabMovesThroughTheListsAndBoxesInTheLayoutsOrder) {
  TArtwork artwork;
  TForm1 settings(Main, artwork);
  settings.Show();
  const std::vector<const TControl*> order{
      &settings.ComboBox1, &settings.ComboBox2, &settings.ComboBox3, &settings.CheckBox1,
      &settings.CheckBox2, &settings.ComboBox4, &settings.CheckBox3};
  SetFocus(order[0]->Handle());
  ASSERT_EQ(GetFocus(), order[0]->Handle());
  for (size_t step = 1; step <= order.size(); ++step) {
    // A Tab key through the program's own message loop, which gives it to dialog navigation.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
    PostQuitMessage(0);
    Application.Run();
    EXPECT_EQ(GetFocus(), order[step % order.size()]->Handle()) << step;
  }
  for (size_t i = 0; i < order.size(); ++i)
    EXPECT_EQ(GetNextDlgTabItem(settings.Handle(), order[(i + 1) % order.size()]->Handle(), TRUE),
              order[i]->Handle())
        << i;
}

// Where a control is, in its form's client area: its window's place, if it has one.
RECT PlacedAt(const TControl& control) {
  if (!control.Handle()) return control.Bounds();
  RECT at;
  GetWindowRect(control.Handle(), &at);
  MapWindowPoints(nullptr, GetParent(control.Handle()), reinterpret_cast<POINT*>(&at), 2);
  return at;
}

std::string Describe(const RECT& at) {
  return std::to_string(at.left) + "," + std::to_string(at.top) + " " +
         std::to_string(at.right - at.left) + "x" + std::to_string(at.bottom - at.top);
}

// The settings window's controls that are shown (Image1 only carries the picture).
std::vector<std::pair<std::string, const TControl*>> ShownControls(const TForm1& s) {
  return {{"ComboBox1", &s.ComboBox1},
          {"Label1", &s.Label1},
          {"Label2", &s.Label2},
          {"ComboBox2", &s.ComboBox2},
          {"Label3", &s.Label3},
          {"ComboBox3", &s.ComboBox3},
          {"SpeedButton1", &s.SpeedButton1},
          {"SpeedButton2", &s.SpeedButton2},
          {"CheckBox1", &s.CheckBox1},
          {"CheckBox2", &s.CheckBox2},
          {"ComboBox4", &s.ComboBox4},
          {"Label4", &s.Label4},
          {"CheckBox3", &s.CheckBox3},
          {"Label5", &s.Label5},
          {"Label6", &s.Label6}};
}

// Whatever "MS Sans Serif" comes out as: Wine's default font here; in settings_fonts also a font
// half as wide again (GLINTPOST_SETTINGS_FONT names it) and the layout's own.
TEST_F(SettingsTest, EveryCaptionFitsAndNoLabelOrCheckBoxOverlapsAnotherControl) {
  TArtwork artwork;
  TForm1 settings(Main, artwork);
  if (const char* face = std::getenv("GLINTPOST_SETTINGS_FONT")) {
    // The prefix's configuration took: the window's font measures as that font.
    HFONT configured =
        CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
    const std::string sample = "Create Backup before update";
    EXPECT_EQ(TextSize(sample, settings.Font()).cx, TextSize(sample, configured).cx) << face;
    DeleteObject(configured);
  }
  const int box = GetSystemMetrics(SM_CXMENUCHECK);
  const struct {
    const TControl* Control;
    HFONT Font;
    int Box;
  } captioned[] = {
      {&settings.Label1, settings.Font(), 0},      {&settings.Label2, settings.Font(), 0},
      {&settings.Label3, settings.Font(), 0},      {&settings.Label4, settings.Font(), 0},
      {&settings.Label5, settings.BoldFont(), 0},  {&settings.Label6, settings.BoldFont(), 0},
      {&settings.CheckBox1, settings.Font(), box}, {&settings.CheckBox2, settings.Font(), box},
      {&settings.CheckBox3, settings.Font(), box}};
  const std::vector<std::pair<std::string, const TControl*>> shown = ShownControls(settings);
  for (const auto& c : captioned) {
    char text[256];
    const auto* label = dynamic_cast<const TLabel*>(c.Control);
    const std::string caption =
        label ? label->Caption()
              : std::string(text, static_cast<size_t>(
                                      GetWindowTextA(c.Control->Handle(), text, sizeof text)));
    const SIZE extent = TextSize(caption, c.Font), client = ClientSize(*c.Control);
    EXPECT_LE(extent.cx + c.Box, client.cx) << caption;
    EXPECT_LE(extent.cy, client.cy) << caption;
    const RECT at = PlacedAt(*c.Control);
    for (const auto& [name, other] : shown) {
      if (other == c.Control) continue;
      const RECT there = PlacedAt(*other);
      RECT common;
      EXPECT_FALSE(IntersectRect(&common, &at, &there))
          << caption << " at " << Describe(at) << ", " << name << " at " << Describe(there);
    }
  }
  // Every control lies whole in the window's shape, so nothing is cut off at its edge.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_EQ(GetWindowRgn(settings.Handle(), shape), COMPLEXREGION);
  for (const auto& [name, control] : shown) {
    const RECT at = PlacedAt(*control);
    HRGN outside = CreateRectRgnIndirect(&at);
    EXPECT_EQ(CombineRgn(outside, outside, shape, RGN_DIFF), NULLREGION)
        << name << " at " << Describe(at);
    DeleteObject(outside);
  }
  DeleteObject(shape);
}

// Run by settings_fonts with the layout's own font, MS Sans Serif, in the prefix: every control is
// where the layout puts it and as wide (a label as wide as its caption), and so are the window and
// its picture.
TEST_F(SettingsTest, AtTheLayoutsFontEveryControlIsWhereTheLayoutPutsIt) {
  TArtwork artwork;
  TForm1 settings(Main, artwork);
  // Left, top and width; 0 for a label, which is as wide as its caption.
  const std::map<std::string, std::array<int, 3>> layout{
      {"Label1", {35, 111, 0}},         {"Label2", {28, 135, 0}},
      {"Label3", {27, 159, 0}},         {"SpeedButton1", {48, 256, 59}},
      {"SpeedButton2", {114, 256, 59}}, {"Label4", {32, 224, 0}},
      {"Label5", {73, 88, 0}},          {"Label6", {67, 42, 0}},
      {"ComboBox1", {100, 108, 93}},    {"ComboBox2", {100, 132, 93}},
      {"ComboBox3", {100, 156, 93}},    {"CheckBox1", {100, 182, 97}},
      {"CheckBox2", {100, 200, 97}},    {"ComboBox4", {66, 221, 127}},
      {"CheckBox3", {31, 58, 169}}};
  for (const auto& [name, control] : ShownControls(settings)) {
    const RECT at = PlacedAt(*control);
    const std::array<int, 3>& laid = layout.at(name);
    EXPECT_EQ((std::array<int, 3>{at.left, at.top, laid[2] ? at.right - at.left : 0}), laid)
        << name << " at " << Describe(at);
  }
  EXPECT_EQ(Describe(PlacedAt(settings.Image1)), "0,0 220x300");
  EXPECT_EQ(settings.Image1.Picture().Size().cx, 220);
  RECT client;
  GetClientRect(settings.Handle(), &client);
  EXPECT_EQ(Describe(client), "0,0 220x300");
}

}  // namespace
