#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/WebBrowser.h"

// A plain shown form for the controls under test.
class TTestForm : public TForm {
 public:
  TTestForm() : TForm("TTestForm", "Test", 300, 200) { Show(); }
};

void Pump();
bool PumpUntil(double seconds, const std::function<bool()>& condition);
SIZE TextSize(const std::string& text, HFONT font);
SIZE ClientSize(const TControl& control);
TBitmap SolidPicture(int width, int height, COLORREF colour);

// The arguments of one event of the news view, given in their declared order (a string for a
// BSTR argument, a frame for an IDispatch one, a flag for the cancel one), and its outcome.
class TViewEvent {
 public:
  using Argument = std::variant<std::wstring, IDispatch*, bool*>;

  TViewEvent(TWebBrowser& view, DISPID event, const std::vector<Argument>& arguments);

  HRESULT Result;
};

std::string NewsPageA(const std::string& name);
std::wstring NewsPage(const std::string& name);
