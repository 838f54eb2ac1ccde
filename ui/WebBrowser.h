#pragma once

#include <windows.h>

#include <oaidl.h>

#include <functional>
#include <memory>
#include <string>

#include "ui/Controls.h"

struct IWebBrowser2;

// The system's web browser control, hosted in a window of our own inside a parent control.
class TWebBrowser : public TControl {
 public:
  TWebBrowser(TForm& owner, const TControl& parent, int left, int top, int width, int height);
  ~TWebBrowser() override;

  // Loads the browser object into the control, once. Loading it takes longer than painting the
  // whole window, so the window calls this once it has been painted.
  void Embed();

  // Starts loading url, loading the browser object first if need be (a timer can fire inside an
  // error box before the window is painted); raises when the control does not take the request.
  // From then on the control shows pages of url's server alone (RouteNewsNavigation).
  void Navigate(const std::string& url);
  // Fired when the control reports a completed navigation to a page of that server.
  TNotifyEvent OnNavigateComplete2;
  // Hands an http or https URL to the player's default browser (tests record it instead).
  std::function<void(const std::string& url)> OpenInBrowser;
  // Where the control's events arrive (DWebBrowserEvents2).
  IDispatch* Events() const;
  // The control itself, as its events name the top frame; none before it is loaded.
  IDispatch* Control() const;

 private:
  class Site;
  Site* Host = nullptr;  // reference-counted; released in the destructor
  IWebBrowser2* Browser = nullptr;
  std::string Home;  // the URL whose server the control shows
  IOleObject* Object = nullptr;
  DWORD Cookie = 0;
};
