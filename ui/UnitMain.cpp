#include "ui/UnitMain.h"

#include <shlobj.h>

#include <utility>

#include "engine/GetFilesThr.h"
#include "ui/Deployment.h"
#include "ui/Frm2.h"
#include "ui/Revision.h"
#include "util/Exceptions.h"
#include "util/Misc.h"

TFMain* FMain = nullptr;

namespace {
void LoadButton(TArtwork& artwork, TImgBtn& button, const std::string& name) {
  button.SetPic(artwork.Take((name + "_REST").c_str()));
  button.SetPicUp(artwork.Take((name + "_HOVER").c_str()));
  button.SetPicDown(artwork.Take((name + "_DOWN").c_str()));
}
}  // namespace

TFMain::TFMain(TArtwork& artwork)
    : TSkinForm("TFMain", "FormMain", 800, 599),
      Image1(*this, 0, 0, 800, 599, false),
      Gauge1(*this, 127, 531, 430, 5, RGB(62, 91, 150)),
      Gauge2(*this, 127, 546, 430, 5, RGB(142, 65, 73)),
      Label1(*this, 42, 526, "File Download", RGB(133, 157, 179)),
      Label2(*this, 41, 540, "Total Progress", RGB(133, 157, 179)),
      Label3(*this, 128, 512, 429, 13, "Loading...", RGB(94, 127, 143), TLabel::taCenter),
      ImgBtn1(*this, 686, 485, 96, 99),
      ImgBtn2(*this, 575, 506, 101, 27),
      ImgBtn3(*this, 575, 535, 101, 27),
      ImgBtn4(*this, 768, 15, 20, 20),
      Image2(*this, 7, 36, 6, 444, false),
      Image3(*this, 13, 36, 779, 7, false),
      Image4(*this, 784, 43, 8, 444, false),
      Panel1(*this, 12, 42, 774, 439, false),
      WebBrowser1(*this, Panel1, -2, -2, 778, 443),
      Timer1(*this, 1000, [this](TObject* sender) { Timer1Timer(sender); }) {
  Image1.SetPicture(artwork.Take(kSkin));
  Outline = artwork.TakeOutline(kSkin);
  Image2.SetPicture(artwork.Take("FRAME_LEFT"));
  Image3.SetPicture(artwork.Take("FRAME_TOP"));
  Image4.SetPicture(artwork.Take("FRAME_RIGHT"));
  LoadButton(artwork, ImgBtn1, "START");
  LoadButton(artwork, ImgBtn2, "FULLCHECK");
  LoadButton(artwork, ImgBtn3, "CANCEL");
  LoadButton(artwork, ImgBtn4, "CLOSE");
  ImgBtn1.OnClick = [this](TObject* sender) { ImgBtn1Click(sender); };
  ImgBtn2.OnClick = [this](TObject* sender) { ImgBtn2Click(sender); };
  ImgBtn3.OnClick = [this](TObject* sender) { ImgBtn3Click(sender); };
  ImgBtn4.OnClick = [this](TObject* sender) { ImgBtn4Click(sender); };
  WebBrowser1.OnNavigateComplete2 = [this](TObject* sender) {
    WebBrowser1NavigateComplete2(sender);
  };
  Guarded([this] { FormCreate(this); });
  CentreOnScreen();
  Show();
  RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Under Wine what a window has painted reaches the screen when its thread next looks at its
  // messages; the news view, embedded next, takes tens of milliseconds.
  MSG pending;
  PeekMessageA(&pending, nullptr, 0, 0, PM_NOREMOVE);
  WebBrowser1.Embed();
}

void TFMain::FormCreate(TObject*) {
  Application.SetTitle(ServerName);
  ApplySkinShape(Image1.Picture(), std::move(Outline));
  InstalledRevision = ReadRevision(ServerName);
  CreateDesktopShortcut(ShortcutName, "Play Dunmarrow");
}

void TFMain::Timer1Timer(TObject*) {
  Timer1.SetEnabled(false);
  WebBrowser1.Navigate(NewsUrl);
  if (RunActive) return;
  Label3.SetCaption("");
  StartRun(false);
}

void TFMain::StartRun(bool fullCheck) {
  if (RunActive) return;
  RunActive = true;
  TRunSettings settings;
  settings.BaseUrl = PatchUrls[0];
  settings.Mirrors.assign(PatchUrls + 1, PatchUrls + PatchUrlCount);
  settings.ListKey = ListKey;
  settings.MinRevision = MinRevision;
  settings.FullCheck = fullCheck;
  settings.BackupFlag = BackupEnabled;
  settings.KnownRevision = InstalledRevision;
  GFilesThread::Start(
      std::make_unique<GFilesThread>(*this, Hand, platform::RealSystem(), std::move(settings)));
}

void TFMain::ImgBtn1Click(TObject*) {
  RunProgram(GameExe);
  Close();
}

void TFMain::ImgBtn2Click(TObject*) {
  if (RunActive) return;
  Label3.SetCaption("");
  StartRun(true);
}

void TFMain::ImgBtn3Click(TObject*) { Close(); }
void TFMain::ImgBtn4Click(TObject*) { Close(); }

void TFMain::WebBrowser1NavigateComplete2(TObject*) {
  Panel1.SetVisible(true);
  Image2.SetVisible(true);
  Image3.SetVisible(true);
  Image4.SetVisible(true);
}

void TFMain::ImgBtn5Click(TObject*) {
  SetEnabled(false);
  Form1->CentreOver(*this);
  Form1->Show();
}

void TFMain::SetStatus(const std::string& text) { Label3.SetCaption(text); }
void TFMain::SetFileGaugeMax(int32_t value) { Gauge1.SetMaxValue(value); }
void TFMain::SetTotalGaugeMax(int32_t value) { Gauge2.SetMaxValue(value); }
void TFMain::SetFileProgress(int32_t value) { Gauge1.SetProgress(value); }
void TFMain::SetTotalProgress(int32_t value) { Gauge2.SetProgress(value); }

void TFMain::UpdateRevision(int32_t Value) {
  InstalledRevision = Value;
  WriteRevision(ServerName, InstalledRevision);
}

void TFMain::HideButtons() {
  ImgBtn1.SetVisible(false);
  ImgBtn2.SetVisible(false);
}

void TFMain::ShowButtons() {
  ImgBtn1.SetVisible(true);
  ImgBtn2.SetVisible(true);
  RunActive = false;
}

LRESULT TFMain::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) PostQuitMessage(0);  // closing the main window ends the program
  return TSkinForm::WndProc(message, wParam, lParam);
}

void CreateDesktopShortcut(const std::string& Name, const std::string& Description) {
  if (Name.empty()) return;
  char desktop[MAX_PATH];
  if (FAILED(
          SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop)))
    return;
  const std::string link = std::string(desktop) + "\\" + Name + ".lnk";
  IShellLinkA* shortcut = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&shortcut))))
    throw Exception("Cannot create a shell link object");
  char program[MAX_PATH];
  const std::string path(program, GetModuleFileNameA(nullptr, program, MAX_PATH));
  shortcut->SetDescription(Description.c_str());
  shortcut->SetPath(path.c_str());
  shortcut->SetWorkingDirectory(path.substr(0, path.find_last_of('\\') + 1).c_str());
  IPersistFile* file = nullptr;
  if (SUCCEEDED(shortcut->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    std::wstring wide(link.size() + 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, link.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    file->Save(wide.c_str(), TRUE);
    file->Release();
  }
  shortcut->Release();
}
