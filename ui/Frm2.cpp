#include "ui/Frm2.h"

#include <algorithm>

#include "platform/files.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

TForm1* Form1 = nullptr;

namespace {

constexpr COLORREF kLabelText = RGB(202, 202, 202);
// The least room the layout leaves between a label and the list beside it, and right of its
// widest control.
constexpr LONG kLabelGap = 7;
constexpr LONG kRightMargin = 20;

// The option file as the profile functions see it.
class TOptionFile {
 public:
  explicit TOptionFile(std::string path) : Path(std::move(path)) {}

  std::string ReadString(const char* section, const char* key, const char* fallback) const {
    char text[2048];
    const DWORD length =
        GetPrivateProfileStringA(section, key, fallback, text, sizeof text, Path.c_str());
    return std::string(text, length);
  }
  // A missing key or text that is no number gives fallback.
  int32_t ReadInteger(const char* section, const char* key, int32_t fallback) const {
    int32_t value = fallback;
    return TryStrToInt(ReadString(section, key, ""), value) ? value : fallback;
  }
  bool ReadBool(const char* section, const char* key, bool fallback) const {
    return StrToBool(ReadString(section, key, fallback ? "true" : "false"));
  }
  void WriteString(const char* section, const char* key, const std::string& value) const {
    if (!WritePrivateProfileStringA(section, key, value.c_str(), Path.c_str()))
      throw EInOutError("Unable to write to " + Path);
  }

 private:
  std::string Path;
};

// The resolutions of ComboBox1, told apart by the sum of width and height.
constexpr struct {
  int32_t Sum;
  const char* X;
  const char* Y;
} kResolutions[] = {{1120, "640", "480"},
                    {1400, "800", "600"},
                    {1792, "1024", "768"},
                    {2240, "1280", "960"},
                    {2304, "1280", "1024"}};
constexpr int32_t kRefreshRates[] = {60, 75, 85, 100};

}  // namespace

std::string OptionFilePath() { return platform::CurrentFolder() + "\\system\\option.ini"; }

TForm1::TForm1(TForm& mainWindow, TArtwork& artwork)
    : TSkinForm("TForm1", "Form1", 220, 300),
      ComboBox1(*this, 100, 108, 93, 21,
                {"640x480", "800x600", "1024x768", "1280x960", "1280x1024"}, Font()),
      Label1(*this, 35, 111, "Resolution :", kLabelText),
      Label2(*this, 28, 135, "Color quality :", kLabelText),
      ComboBox2(*this, 100, 132, 93, 21, {"32 Bit", "16 Bit"}, Font()),
      Label3(*this, 27, 159, "Refresh rate :", kLabelText),
      ComboBox3(*this, 100, 156, 93, 21, {"60 hz", "75 hz", "85 hz", "100 hz"}, Font()),
      SpeedButton1(*this, 48, 256, 59, 25, "Apply", RGB(232, 232, 232), Font(),
                   [this](TObject* sender) { SpeedButton1Click(sender); }),
      SpeedButton2(*this, 114, 256, 59, 25, "Cancel", RGB(232, 232, 232), Font(),
                   [this](TObject* sender) { SpeedButton2Click(sender); }),
      CheckBox1(*this, 100, 182, 97, 17, "Low Detail", Font()),
      CheckBox2(*this, 100, 200, 97, 17, "FullScreen", Font()),
      ComboBox4(*this, 66, 221, 127, 21,
                {"Finders Keepers", "Random", "Random including spoil", "By turn",
                 "By turn including spoil"},
                Font()),
      Label4(*this, 32, 224, "Loot :", kLabelText),
      Image1(*this, 0, 0, 220, 300, false),
      CheckBox3(*this, 31, 58, 169, 17, "Create Backup before update", Font()),
      Label5(*this, 73, 88, "Game settings ", kLabelText, BoldFont()),
      Label6(*this, 67, 42, "Updater settings ", kLabelText, BoldFont()),
      MainWindow(mainWindow) {
  SetTabOrder({&ComboBox1, &ComboBox2, &ComboBox3, &CheckBox1, &CheckBox2, &ComboBox4, &CheckBox3});
  Image1.SetPicture(artwork.Take("SETTINGS"));
  FitCaptions();
  Guarded([this] { FormCreate(this); });
  Application.SetDialog(Handle());
}

// The layout is made for MS Sans Serif; in a wider font the labels and check boxes have grown
// to their captions. Each list moves right as far as its label needs, and the window widens as
// far as its controls need, its picture with it, the headings and buttons staying in its middle.
void TForm1::FitCaptions() {
  for (const auto& [label, list] : {std::pair{&Label1, &ComboBox1}, std::pair{&Label2, &ComboBox2},
                                    std::pair{&Label3, &ComboBox3}, std::pair{&Label4, &ComboBox4}})
    list->SetLeft(std::max(list->Bounds().left, label->Bounds().right + kLabelGap));
  LONG right = 0;
  for (const TControl* control : std::initializer_list<const TControl*>{
           &ComboBox1, &Label1, &Label2, &ComboBox2, &Label3, &ComboBox3, &SpeedButton1,
           &SpeedButton2, &CheckBox1, &CheckBox2, &ComboBox4, &Label4, &CheckBox3, &Label5,
           &Label6})
    right = std::max(right, control->Bounds().right);
  const int width = Image1.Picture().Size().cx, extra = right + kRightMargin - width;
  if (extra <= 0) return;
  for (TControl* centred :
       std::initializer_list<TControl*>{&Label5, &Label6, &SpeedButton1, &SpeedButton2})
    centred->SetLeft(centred->Bounds().left + extra / 2);
  Image1.SetPicture(WidenedPicture(Image1.Picture(), width + extra));
  Image1.SetWidth(width + extra);
  SetClientWidth(width + extra);
}

void TForm1::FormCreate(TObject*) {
  ApplySkinShape(Image1.Picture());
  LoadGameOptions();
}

void TForm1::LoadGameOptions() {
  const TOptionFile options(OptionFilePath());
  const int32_t sum = options.ReadInteger("Video", "GamePlayViewportX", 0) +
                      options.ReadInteger("Video", "GamePlayViewportY", 0);
  for (int i = 0; i < 5; ++i)
    if (kResolutions[i].Sum == sum) ComboBox1.SetItemIndex(i);
  const int32_t bits = options.ReadInteger("Video", "ColorBits", 0);
  if (bits == 32) ComboBox2.SetItemIndex(0);
  if (bits == 16) ComboBox2.SetItemIndex(1);
  const int32_t rate = options.ReadInteger("Video", "RefreshRate", 0);
  for (int i = 0; i < 4; ++i)
    if (kRefreshRates[i] == rate) ComboBox3.SetItemIndex(i);
  CheckBox1.SetChecked(options.ReadBool("Video", "IsKeepMinFrameRate", true));
  CheckBox2.SetChecked(options.ReadBool("Video", "StartupFullScreen", false));
  const int32_t loot = options.ReadInteger("Game", "PartyLooting", 0);
  ComboBox4.SetItemIndex(loot >= 0 && loot <= 4 ? loot : -1);
  CheckBox3.SetChecked(true);
}

void TForm1::SaveGameOptions() {
  const TOptionFile options(OptionFilePath());
  if (const int resolution = ComboBox1.ItemIndex(); resolution >= 0 && resolution < 5) {
    options.WriteString("Video", "GamePlayViewportX", kResolutions[resolution].X);
    options.WriteString("Video", "GamePlayViewportY", kResolutions[resolution].Y);
  }
  options.WriteString("Video", "ColorBits", ComboBox2.ItemIndex() == 0 ? "32" : "16");
  if (const int rate = ComboBox3.ItemIndex(); rate >= 0 && rate < 4)
    options.WriteString("Video", "RefreshRate", std::to_string(kRefreshRates[rate]));
  options.WriteString("Video", "IsKeepMinFrameRate", CheckBox1.Checked() ? "true" : "false");
  options.WriteString("Video", "StartupFullScreen", CheckBox2.Checked() ? "true" : "false");
  options.WriteString("Game", "PartyLooting", std::to_string(ComboBox4.ItemIndex()));
}

void TForm1::SpeedButton1Click(TObject*) {
  if (platform::FileExists(OptionFilePath())) SaveGameOptions();
  Hide();
  MainWindow.SetEnabled(true);
}

void TForm1::SpeedButton2Click(TObject*) {
  Hide();
  MainWindow.SetEnabled(true);
}
