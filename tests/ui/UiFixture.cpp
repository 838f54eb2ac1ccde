// What the tests of the launcher's windows and controls share.
#include "tests/ui/UiFixture.h"

#include <exdispid.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ui/Deployment.h"

// Runs the window messages that are waiting.
void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

// Runs the window messages until condition holds or seconds have passed; whether it holds.
bool PumpUntil(double seconds, const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    Pump();
    Sleep(10);
  }
  return true;
}

// The size of text in font, as the screen draws it.
SIZE TextSize(const std::string& text, HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

SIZE ClientSize(const TControl& control) {
  if (!control.Handle())
    return {control.Bounds().right - control.Bounds().left,
            control.Bounds().bottom - control.Bounds().top};
  RECT client;
  GetClientRect(control.Handle(), &client);
  return {client.right, client.bottom};
}

// A 24-bit picture in one colour, with the given pixels in the key colour.
TBitmap SolidPicture(int width, int height, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HBITMAP bits = CreateCompatibleBitmap(screen, width, height);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bits);
  HBRUSH brush = CreateSolidBrush(colour);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return TBitmap::Adopt(bits);
}

TViewEvent::TViewEvent(TWebBrowser& view, DISPID event, const std::vector<Argument>& arguments) {
  std::vector<VARIANTARG> values(arguments.size());
  std::vector<VARIANT> urls(arguments.size());
  std::vector<BSTR> strings;
  VARIANT_BOOL cancel = VARIANT_FALSE;
  bool* cancelled = nullptr;
  for (size_t i = 0; i < arguments.size(); ++i) {
    VARIANTARG& value = values[arguments.size() - 1 - i];  // DISPPARAMS hold them backwards
    VariantInit(&value);
    if (const auto* text = std::get_if<std::wstring>(&arguments[i])) {
      // BeforeNavigate2 and NavigateComplete2 pass the URL in a variant by reference.
      strings.push_back(SysAllocString(text->c_str()));
      VariantInit(&urls[i]);
      V_VT(&urls[i]) = VT_BSTR;
      V_BSTR(&urls[i]) = strings.back();
      if (event == DISPID_NEWWINDOW3) {
        V_VT(&value) = VT_BSTR;
        V_BSTR(&value) = strings.back();
      } else {
        V_VT(&value) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&value) = &urls[i];
      }
    } else if (const auto* frame = std::get_if<IDispatch*>(&arguments[i])) {
      V_VT(&value) = VT_DISPATCH;
      V_DISPATCH(&value) = *frame;
    } else {
      V_VT(&value) = VT_BYREF | VT_BOOL;
      V_BOOLREF(&value) = &cancel;
      cancelled = std::get<bool*>(arguments[i]);
    }
  }
  DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
  Result = view.Events()->Invoke(event, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr,
                                 nullptr);
  if (cancelled) *cancelled = cancel == VARIANT_TRUE;
  for (BSTR text : strings) SysFreeString(text);
}

// A page beside the news page, on the same server.
std::string NewsPageA(const std::string& name) {
  const std::string url = NewsUrl;
  return url.substr(0, url.rfind('/') + 1) + name;
}
std::wstring NewsPage(const std::string& name) {
  const std::string page = NewsPageA(name);
  return std::wstring(page.begin(), page.end());
}
