// Where the news view may go, under Wine.
#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/ui/UiFixture.h"
#include "ui/Artwork.h"
#include "ui/Deployment.h"
#include "ui/UnitMain.h"
#include "ui/WebBrowser.h"

namespace {

struct NewsViewTest : testing::Test {
  void SetUp() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
    TArtwork artwork({TFMain::kSkin});
    window = std::make_unique<TFMain>(artwork);
    window->Timer1.SetEnabled(false);  // no start-up run here
    view().OpenInBrowser = [this](const std::string& url) { opened.push_back(url); };
    view().Navigate(NewsUrl);  // no server answers; the view takes the news page's server
    ASSERT_NE(view().Control(), nullptr);
  }
  void TearDown() override {
    window.reset();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
  }
  TWebBrowser& view() { return window->WebBrowser1; }
  IDispatch* top() { return view().Control(); }
  IDispatch* frame() { return view().Events(); }  // any other object stands for a frame

  std::unique_ptr<TFMain> window;
  std::vector<std::string> opened;
};

TEST_F(NewsViewTest, NavigationsThatLeaveTheNewsServerAreCancelledAndHttpOnesOpenedOutside) {
  const struct {
    bool topFrame;
    std::wstring url;
    bool cancelled;
    std::string opened;
  } cases[] = {
      {true, NewsPage("2024.html"), false, ""},
      {false, NewsPage("frame.html"), false, ""},
      {true, L"about:blank", false, ""},
      {true, L"http://evil.example/win.html", true, "http://evil.example/win.html"},
      {true, L"HTTPS://evil.example/", true, "HTTPS://evil.example/"},
      {false, L"http://evil.example/ad.html", true, ""},  // a frame's page opens nothing
      {true, L"http://127.0.0.1:8781@evil.example/", true, ""},
      {true, L"http://evil.example\\", true, ""},
      {true, L"javascript:alert(1)", true, ""},
      {true, L"file:///C:/windows/win.ini", true, ""},
      {true, L"about:<script>alert(1)</script>", true, ""},
      {true, L"http://\u00e9vil.example/", true, ""},
  };
  for (const auto& c : cases) {
    opened.clear();
    bool cancelled = false;
    const TViewEvent event(view(), DISPID_BEFORENAVIGATE2,
                           {c.topFrame ? top() : frame(), c.url, L"", L"", L"", L"", &cancelled});
    EXPECT_EQ(event.Result, S_OK);
    EXPECT_EQ(cancelled, c.cancelled) << std::string(c.url.begin(), c.url.end());
    EXPECT_EQ(opened,
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
  }
}

TEST_F(NewsViewTest, NoNewWindowIsMadeAndHttpPagesOpenOutside) {
  const struct {
    std::wstring url;
    std::string opened;
  } cases[] = {
      {L"http://evil.example/", "http://evil.example/"},
      {NewsPage("big.html"), NewsPageA("big.html")},
      {L"about:blank", ""},
      {L"javascript:open()", ""},
      {L"http://127.0.0.1:8781@evil.example/", ""},
  };
  for (const auto& c : cases) {
    opened.clear();
    bool cancelled = false;
    const TViewEvent event(
        view(), DISPID_NEWWINDOW3,
        {static_cast<IDispatch*>(nullptr), &cancelled, L"", NewsPage(""), c.url});
    EXPECT_EQ(event.Result, S_OK);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(opened,
              c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.opened});
  }
}

// A page that arrives from elsewhere (a redirect, of which no navigation event tells) is not
// shown: the panel stays hidden and the view is sent to the empty page.
TEST_F(NewsViewTest, APageArrivingFromAnotherServerIsBlankedAndOpenedOutside) {
  EXPECT_EQ(TViewEvent(view(), DISPID_NAVIGATECOMPLETE2, {top(), L"http://evil.example/"}).Result,
            S_OK);
  EXPECT_FALSE(window->Panel1.Visible());
  EXPECT_EQ(opened, std::vector<std::string>{"http://evil.example/"});
  BSTR location = nullptr;
  IWebBrowser2* control = nullptr;
  ASSERT_EQ(top()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control)), S_OK);
  EXPECT_TRUE(PumpUntil(5, [&] {
    if (location) SysFreeString(location);
    location = nullptr;
    control->get_LocationURL(&location);
    return location && std::wstring(location) == L"about:blank";
  }));
  if (location) SysFreeString(location);
  control->Release();
  opened.clear();
  TViewEvent(view(), DISPID_NAVIGATECOMPLETE2, {top(), L"javascript:alert(1)"});
  TViewEvent(view(), DISPID_NAVIGATECOMPLETE2, {top(), L"about:blank"});
  EXPECT_FALSE(window->Panel1.Visible());
  EXPECT_TRUE(opened.empty());
  TViewEvent(view(), DISPID_NAVIGATECOMPLETE2, {top(), NewsPage("index.html")});
  EXPECT_TRUE(window->Panel1.Visible());
}

// The control itself asks the sink before it navigates: a page of another server is never
// loaded (if it were, the loopback address 127.0.0.2 would be asked for it).
TEST_F(NewsViewTest, TheControlAsksBeforeItLeavesTheNewsServer) {
  BSTR url = SysAllocString(L"http://127.0.0.2:9/elsewhere.html");
  VARIANT empty;
  VariantInit(&empty);
  IWebBrowser2* control = nullptr;
  ASSERT_EQ(top()->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&control)), S_OK);
  control->Navigate(url, &empty, &empty, &empty, &empty);
  SysFreeString(url);
  EXPECT_TRUE(PumpUntil(5, [&] { return !opened.empty(); }));
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.2:9/elsewhere.html"});
  control->Release();
}

}  // namespace
