#pragma once

#include <memory>
#include <string>

#include "engine/UpdateWindow.h"
#include "platform/handover.h"
#include "ui/Artwork.h"
#include "ui/ImgBtn.h"
#include "ui/Skin.h"
#include "ui/WebBrowser.h"

// The launcher's main window: news, status line, the two gauges and four image buttons; it
// runs the start-up update a second after it comes up and keeps the installed revision.
class TFMain : public TSkinForm, public IUpdateWindow {
 public:
  // The picture that is the window's skin; its outline is worked out with its decoding.
  static constexpr const char* kSkin = "BACKGROUND";

  // Shows itself, with the pictures taken from artwork.
  explicit TFMain(TArtwork& artwork);

  // The update run's hand-overs (on this thread, while the worker waits).
  void SetStatus(const std::string& text) override;
  void SetFileGaugeMax(int32_t value) override;
  void SetTotalGaugeMax(int32_t value) override;
  void SetFileProgress(int32_t value) override;
  void SetTotalProgress(int32_t value) override;
  void UpdateRevision(int32_t Value) override;
  void HideButtons() override;
  void ShowButtons() override;

  void ImgBtn5Click(TObject* Sender);

  int32_t InstalledRevision = 0;
  bool RunActive = false;

 protected:
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  platform::HandOver Hand;  // of this thread, the window thread
  TRegion Outline;          // of Image1's picture, until the creation handler applies it

 public:
  // In creation order: later ones lie above earlier ones.
  TImage Image1;
  TGauge Gauge1;
  TGauge Gauge2;
  TLabel Label1;
  TLabel Label2;
  TLabel Label3;
  TImgBtn ImgBtn1;
  TImgBtn ImgBtn2;
  TImgBtn ImgBtn3;
  TImgBtn ImgBtn4;
  TImage Image2;
  TImage Image3;
  TImage Image4;
  TPanel Panel1;
  TWebBrowser WebBrowser1;
  TTimer Timer1;

 private:
  void FormCreate(TObject* Sender);
  void Timer1Timer(TObject* Sender);
  void ImgBtn1Click(TObject* Sender);
  void ImgBtn2Click(TObject* Sender);
  void ImgBtn3Click(TObject* Sender);
  void ImgBtn4Click(TObject* Sender);
  void WebBrowser1NavigateComplete2(TObject* Sender);
  void StartRun(bool fullCheck);
};

// Places a shortcut to this program on the user's desktop; nothing when Name is empty.
void CreateDesktopShortcut(const std::string& Name, const std::string& Description);

extern TFMain* FMain;
