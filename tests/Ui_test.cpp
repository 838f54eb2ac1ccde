// The launcher's windows and controls, for real under Wine on a virtual display.
#include <winsock2.h>

#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "SkinPerPixel.h"
#include "TestFiles.h"
#include "engine/md5.h"
#include "platform/files.h"
#include "platform/process.h"
#include "ui/Artwork.h"
#include "ui/Deployment.h"
#include "ui/Frm2.h"
#include "ui/ImgBtn.h"
#include "ui/Revision.h"
#include "ui/Skin.h"
#include "ui/UnitMain.h"
#include "ui/WebBrowser.h"
#include "util/Exceptions.h"

namespace {

class TTestForm : public TForm {
 public:
  TTestForm() : TForm("TTestForm", "Test", 300, 200) { Show(); }
};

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

// A loopback HTTP server on the port of url's host that answers every request with 404 and keeps
// the request lines.
class TRequestLog {
 public:
  explicit TRequestLog(const std::string& url) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    const size_t host = url.find("//") + 2, colon = url.find(':', host);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr(url.substr(host, colon - host).c_str());
    address.sin_port = htons(static_cast<u_short>(std::stoi(url.substr(colon + 1))));
    Listener = socket(AF_INET, SOCK_STREAM, 0);
    Listening = bind(Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                listen(Listener, 8) == 0;
    Server = std::thread([this] { Serve(); });
  }
  ~TRequestLog() {
    Stop = true;
    Server.join();
    closesocket(Listener);
    WSACleanup();
  }
  bool Has(const std::string& requestLine) {
    const std::lock_guard lock(Lock);
    return Lines.find(requestLine + "\n") != std::string::npos;
  }
  bool Listening = false;

 private:
  void Serve() {
    while (Listening && !Stop) {
      fd_set waiting;
      FD_ZERO(&waiting);
      FD_SET(Listener, &waiting);
      timeval pause{0, 50000};
      if (select(0, &waiting, nullptr, nullptr, &pause) != 1) continue;
      const SOCKET client = accept(Listener, nullptr, nullptr);
      std::string request;
      char buffer[1024];
      int count;
      while (request.find("\r\n\r\n") == std::string::npos &&
             (count = recv(client, buffer, sizeof buffer, 0)) > 0)
        request.append(buffer, static_cast<size_t>(count));
      {
        const std::lock_guard lock(Lock);
        Lines += request.substr(0, request.find("\r\n")) + "\n";
      }
      const char answer[] = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      send(client, answer, sizeof answer - 1, 0);
      closesocket(client);
    }
  }

  SOCKET Listener;
  std::atomic<bool> Stop = false;
  std::mutex Lock;
  std::string Lines;
  std::thread Server;
};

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

COLORREF FirstPixel(const TBitmap& picture) {
  int32_t stride = 0;
  const std::vector<uint8_t> rows = BitmapRows(picture, stride);
  return RGB(rows[2], rows[1], rows[0]);
}

// The MD5 of a picture's pixel data as a BMP file holds it: rows bottom-up, 24-bit, each padded
// to 4 bytes.
std::string BmpPixelDigest(const TBitmap& picture) {
  int32_t stride = 0;
  const std::vector<uint8_t> rows = BitmapRows(picture, stride);  // top row first
  TMD5Context md5;
  for (size_t end = rows.size(); end > 0; end -= static_cast<size_t>(stride))
    md5.Update(rows.data() + end - static_cast<size_t>(stride), static_cast<size_t>(stride));
  return DigestToHex(md5.Final());
}

// Every picture of the program decodes to exactly the pixels it was drawn with, which
// scripts/make-artwork drew as BMPs and checksummed in assets/artwork.md5 before storing them as
// PNG.
TEST(Artwork, EveryPictureDecodesToThePixelsItWasDrawnWith) {
  const char* sums = std::getenv("GLINTPOST_ARTWORK_SUMS");
  ASSERT_NE(sums, nullptr) << "GLINTPOST_ARTWORK_SUMS names assets/artwork.md5";
  std::istringstream lines(ReadFileBytes(sums));
  TArtwork artwork;
  int checked = 0;
  for (std::string digest, name; lines >> digest >> name; ++checked) {
    const TBitmap picture = artwork.Take(name.c_str());
    EXPECT_EQ(BmpPixelDigest(picture), digest) << name;
  }
  int stored = 0;
  EnumResourceNamesA(
      GetModuleHandleA(nullptr), "PNG",
      [](HMODULE, LPCSTR, LPSTR, LONG_PTR count) -> BOOL {
        ++*reinterpret_cast<int*>(count);
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&stored));
  EXPECT_EQ(checked, stored);
  EXPECT_GT(checked, 0);
}

TEST(SkinShape, EqualsThePlainPerPixelOutline) {
  TArtwork artwork({"BACKGROUND", "SETTINGS"});
  EXPECT_THROW(artwork.TakeOutline("START_REST"), Exception);  // not named as a skin
  for (const char* name : {"BACKGROUND", "SETTINGS"}) {
    const TRegion decoded = artwork.TakeOutline(name);  // worked out with the decoding
    const TBitmap picture = artwork.Take(name);
    ASSERT_FALSE(picture.Empty()) << name;
    HRGN fast = SkinRegion(picture), plain = SkinRegionPerPixel(picture.Handle());
    EXPECT_TRUE(EqualRgn(fast, plain)) << name;
    EXPECT_TRUE(EqualRgn(decoded.get(), plain)) << name;
    EXPECT_FALSE(PtInRegion(fast, 0, 0)) << name;
    DeleteObject(fast);
    DeleteObject(plain);
  }
  // Crafted: key pixels inside the picture, one bit away from the key, only (0, 0).
  TBitmap crafted = SolidPicture(40, 30, RGB(10, 20, 30));
  {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, crafted.Handle());
    for (const POINT p : {POINT{0, 0}, POINT{5, 5}, POINT{6, 5}, POINT{39, 29}, POINT{20, 0}})
      SetPixel(dc, p.x, p.y, RGB(255, 0, 255));
    SetPixel(dc, 7, 5, RGB(255, 0, 254));
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  HRGN fast = SkinRegion(crafted), plain = SkinRegionPerPixel(crafted.Handle());
  EXPECT_TRUE(EqualRgn(fast, plain));
  EXPECT_FALSE(PtInRegion(fast, 5, 5));
  EXPECT_TRUE(PtInRegion(fast, 7, 5));
  DeleteObject(fast);
  DeleteObject(plain);
}

// A wider window's picture: the first and last quarters as they were, the middle between them,
// and half of the extra width on each side of it made of the column next to it.
TEST(SkinShape, AWidenedPictureKeepsItsEdgesAndItsMiddle) {
  TArtwork artwork;
  const TBitmap picture = artwork.Take("SETTINGS");
  const TBitmap wide = WidenedPicture(picture, 251);
  ASSERT_EQ(wide.Size().cx, 251);
  ASSERT_EQ(wide.Size().cy, 300);
  int32_t stride = 0, wideStride = 0;
  const std::vector<uint8_t> rows = BitmapRows(picture, stride),
                             wideRows = BitmapRows(wide, wideStride);
  for (int x = 0; x < 251; ++x) {
    const int from = x < 55 ? x : x < 70 ? 55 : x < 180 ? x - 15 : x < 196 ? 164 : x - 31;
    for (int y = 0; y < 300; ++y)
      ASSERT_EQ(std::memcmp(&wideRows[static_cast<size_t>(y * wideStride + x * 3)],
                            &rows[static_cast<size_t>(y * stride + from * 3)], 3),
                0)
          << x << "," << y;
  }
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

// Receives the caption that a label sends back.
LRESULT CALLBACK CaptionReceiver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProcA(window, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  auto* received = reinterpret_cast<std::string*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  received->assign(static_cast<const char*>(data->lpData), data->cbData);
  return 1;
}

// The drawn controls of a form, asked through its window by their top-left corners.
TEST(DrawnControls, AnswerOtherProcessesThroughTheirForm) {
  TTestForm form;
  TGauge gauge(form, 20, 30, 100, 5, RGB(1, 2, 3));
  TLabel label(form, 20, 60, 200, 13, "Checking data\\\xe9t\xe9.dat", RGB(1, 2, 3),
               TLabel::taCenter);
  TImage hidden(form, 20, 80, 10, 10, false);
  const auto ask = [&](UINT message, int x, int y, LPARAM lParam = 0) {
    return SendMessageA(form.Handle(), message, MAKEWPARAM(x, y), lParam);
  };
  gauge.SetMaxValue(5000);
  gauge.SetProgress(1234);
  EXPECT_EQ(ask(WM_GAUGE_POSITION, 20, 30), 1234);
  EXPECT_EQ(ask(WM_GAUGE_MAX, 20, 30), 5000);
  gauge.SetMaxValue(1000);  // lowering the maximum lowers the position
  EXPECT_EQ(ask(WM_GAUGE_POSITION, 20, 30), 1000);
  EXPECT_THROW(gauge.SetMaxValue(-1), EInvalidOperation);
  EXPECT_EQ(ask(WM_CONTROL_SHOWN, 20, 30), 1);
  EXPECT_EQ(ask(WM_CONTROL_SHOWN, 20, 80), 0);
  for (const UINT message : {WM_GAUGE_POSITION, WM_CONTROL_SHOWN, WM_CONTROL_TEXT})
    EXPECT_EQ(ask(message, 21, 30), -1) << "no control has its corner there";
  EXPECT_EQ(ask(WM_GAUGE_POSITION, 20, 60), -1) << "a label is no gauge";

  WNDCLASSA receiverClass{};
  receiverClass.lpfnWndProc = CaptionReceiver;
  receiverClass.hInstance = GetModuleHandleA(nullptr);
  receiverClass.lpszClassName = "CaptionReceiver";
  RegisterClassA(&receiverClass);
  HWND receiver = CreateWindowExA(0, "CaptionReceiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  receiverClass.hInstance, nullptr);
  std::string received;
  SetWindowLongPtrA(receiver, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
  EXPECT_EQ(ask(WM_CONTROL_TEXT, 20, 60, reinterpret_cast<LPARAM>(receiver)), 1);
  EXPECT_EQ(received, "Checking data\\\xe9t\xe9.dat");
  DestroyWindow(receiver);
}

// What the screen shows at a point of a form's client area, once the form has painted.
COLORREF OnScreenAt(const TForm& form, int x, int y) {
  UpdateWindow(form.Handle());
  Pump();
  POINT at{x, y};
  ClientToScreen(form.Handle(), &at);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// A form paints its drawn controls over its background in creation order, and its background
// again where one was hidden, moved away or destroyed.
TEST(DrawnControls, ArePaintedInCreationOrderAndUncoverTheFormWhenTheyGo) {
  TTestForm form;
  const COLORREF face = GetSysColor(COLOR_BTNFACE), red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
  TImage below(form, 10, 10, 40, 40, true), above(form, 30, 30, 40, 40, true);
  below.SetPicture(SolidPicture(40, 40, red));
  above.SetPicture(SolidPicture(40, 40, blue));
  EXPECT_EQ(OnScreenAt(form, 15, 15), red);
  EXPECT_EQ(OnScreenAt(form, 35, 35), blue) << "the later control lies above";
  above.SetVisible(false);
  EXPECT_EQ(OnScreenAt(form, 35, 35), red);
  EXPECT_EQ(OnScreenAt(form, 65, 65), face);
  above.SetVisible(true);
  above.SetLeft(100);
  EXPECT_EQ(OnScreenAt(form, 35, 35), red);
  EXPECT_EQ(OnScreenAt(form, 65, 65), face);
  EXPECT_EQ(OnScreenAt(form, 105, 35), blue);
  {
    TImage gone(form, 150, 10, 20, 20, true);
    gone.SetPicture(SolidPicture(20, 20, blue));
    EXPECT_EQ(OnScreenAt(form, 155, 15), blue);
  }
  EXPECT_EQ(OnScreenAt(form, 155, 15), face);
}

// A transparent control shows the part of the form's picture that lies under it.
TEST(DrawnControls, ShowTheFormsPictureUnderThem) {
  TTestForm form;
  const COLORREF left = RGB(0, 150, 0), right = RGB(220, 220, 0);
  const TBitmap picture = SolidPicture(300, 200, left);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, picture.Handle());
  const RECT half{150, 0, 300, 200};
  HBRUSH brush = CreateSolidBrush(right);
  FillRect(dc, &half, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  form.SetBackground(picture);
  TLabel label(form, 140, 100, 20, 13, "", RGB(1, 2, 3), TLabel::taCenter);
  EXPECT_EQ(OnScreenAt(form, 145, 105), left);
  EXPECT_EQ(OnScreenAt(form, 155, 105), right);
  EXPECT_EQ(OnScreenAt(form, 20, 20), left);
  EXPECT_EQ(OnScreenAt(form, 280, 180), right);
}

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
  const auto start = std::chrono::steady_clock::now();
  int changes = 0;
  for (; std::chrono::steady_clock::now() - start < std::chrono::milliseconds(400); ++changes) {
    label.SetCaption("Checking data\\file" + std::to_string(changes) + ".dat");
    gauge.SetProgress(changes % 201);
    Pump();
  }
  gauge.SetProgress(150);
  PumpUntil(0.3, [] { return false; });  // the last change's interval ends meanwhile
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int most = static_cast<int>(seconds / 0.040) + 2;
  EXPECT_GT(changes, 1000);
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

// The revision value under a key of the test's own.
struct RevisionTest : testing::Test {
  RevisionTest() { RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + Server).c_str()); }
  ~RevisionTest() override { RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + Server).c_str()); }
  void Store(DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ("Software\\" + Server + "\\Updater").c_str(), 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, "Revision", 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  DWORD StoredType() {
    DWORD type = 0;
    RegGetValueA(HKEY_CURRENT_USER, ("Software\\" + Server + "\\Updater").c_str(), "Revision",
                 RRF_RT_ANY, &type, nullptr, nullptr);
    return type;
  }
  std::string Server = "GlintpostRevisionTest";
};

TEST_F(RevisionTest, MissingValueReadsMinusOneAndTheKeyIsCreatedEmpty) {
  EXPECT_EQ(ReadRevision(Server), -1);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, ("Software\\" + Server).c_str(), 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD subkeys = 1, values = 1;
  RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                   nullptr, nullptr, nullptr);
  RegCloseKey(key);
  EXPECT_EQ(subkeys + values, 0u);
  WriteRevision(Server, 42);
  EXPECT_EQ(StoredType(), static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(ReadRevision(Server), 42);
}

TEST_F(RevisionTest, TextStaysText) {
  for (const auto& [text, value] : std::vector<std::pair<std::string, int32_t>>{
           {"12", 12}, {"$1F", 31}, {"0x10", 16}, {"-3", -3}, {"twelve", -1}, {"", -1}}) {
    Store(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    EXPECT_EQ(ReadRevision(Server), value) << text;
  }
  Store(REG_SZ, "12", 3);
  WriteRevision(Server, 13);
  EXPECT_EQ(StoredType(), static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(ReadRevision(Server), 13);
}

TEST_F(RevisionTest, OtherTypesRaise) {
  const char bytes[8] = {};
  for (const auto& [size, message] : std::vector<std::pair<DWORD, std::string>>{
           {8, "Failed to get data for 'Revision'"}, {4, "Invalid data type for 'Revision'"}}) {
    Store(REG_BINARY, bytes, size);
    try {
      ReadRevision(Server);
      ADD_FAILURE() << size;
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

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

TEST(Labels, AllButTheStatusLineAreAsLargeAsTheirCaptions) {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
  {
    TArtwork artwork({TFMain::kSkin});
    TFMain window(artwork);
    window.Timer1.SetEnabled(false);  // no start-up run here
    TForm1 settings(window, artwork);
    const std::vector<std::pair<TLabel*, HFONT>> labels{
        {&window.Label1, window.Font()},         {&window.Label2, window.Font()},
        {&settings.Label1, settings.Font()},     {&settings.Label2, settings.Font()},
        {&settings.Label3, settings.Font()},     {&settings.Label4, settings.Font()},
        {&settings.Label5, settings.BoldFont()}, {&settings.Label6, settings.BoldFont()}};
    for (const auto& [label, font] : labels) {
      const SIZE caption = TextSize(label->Caption(), font), shown = ClientSize(*label);
      EXPECT_GE(shown.cx, caption.cx) << label->Caption();
      EXPECT_GE(shown.cy, caption.cy) << label->Caption();
    }
    window.Label1.SetCaption("File Download, and a good deal more");
    EXPECT_GE(ClientSize(window.Label1).cx, TextSize(window.Label1.Caption(), window.Font()).cx);
    window.Label3.SetCaption("Downloading " + std::string(120, 'x'));
    EXPECT_EQ(ClientSize(window.Label3).cx, 429);
    EXPECT_EQ(ClientSize(window.Label3).cy, 13);
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
}

// The arguments of one event of the news view, given in their declared order (a string for a
// BSTR argument, a frame for an IDispatch one, a flag for the cancel one), and its outcome.
class TViewEvent {
 public:
  using Argument = std::variant<std::wstring, IDispatch*, bool*>;

  TViewEvent(TWebBrowser& view, DISPID event, const std::vector<Argument>& arguments) {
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

  HRESULT Result;
};

// A page beside the news page, on the same server.
std::string NewsPageA(const std::string& name) {
  const std::string url = NewsUrl;
  return url.substr(0, url.rfind('/') + 1) + name;
}
std::wstring NewsPage(const std::string& name) {
  const std::string page = NewsPageA(name);
  return std::wstring(page.begin(), page.end());
}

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

TEST(MainWindow, ACompletedNavigationRevealsTheNewsPanelAndItsFrame) {
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
  TArtwork artwork({TFMain::kSkin});
  TFMain window(artwork);
  window.Timer1.SetEnabled(false);  // no start-up run here
  EXPECT_EQ(window.InstalledRevision, -1);
  EXPECT_EQ(window.Label3.Caption(), "Loading...");
  EXPECT_FALSE(window.Panel1.Visible());
  window.WebBrowser1.Navigate(NewsUrl);
  TViewEvent(window.WebBrowser1, DISPID_NAVIGATECOMPLETE2,
             {window.WebBrowser1.Control(), NewsPage("index.html")});
  for (const TControl* shown : std::initializer_list<const TControl*>{
           &window.Panel1, &window.Image2, &window.Image3, &window.Image4})
    EXPECT_TRUE(shown->Visible());
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(window.Handle(), region), COMPLEXREGION);
  EXPECT_FALSE(PtInRegion(region, 0, 0));
  DeleteObject(region);
}

// The window's creation fails to read the revision and shows the error box; the start-up tick
// that comes while the box is up still loads the news page, as well as starting the run.
TEST(MainWindow, TheTickDuringAnErrorBoxOfItsCreationStillLoadsTheNews) {
  TRequestLog server(NewsUrl);
  ASSERT_TRUE(server.Listening);
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Quillmarsh\\Updater", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char bytes[8] = {};
  RegSetValueExA(key, "Revision", 0, REG_BINARY, reinterpret_cast<const BYTE*>(bytes), 8);
  RegCloseKey(key);
  const ScratchDir dir;  // the current folder, where the run leaves its list package
  const std::string saved = platform::CurrentFolder();
  platform::SetCurrentFolder(dir / "");
  // The player reads the box and presses OK only after the tick has started the run.
  std::atomic<bool> boxShown = false;
  std::thread player([&] {
    HWND box = nullptr;
    for (int i = 0; i < 500 && !(box = FindWindowA("#32770", ServerName)); ++i) Sleep(20);
    if (!box) return;
    boxShown = true;
    for (int i = 0; i < 500 && !server.Has("GET /upd/patch/files.lst.bz2 HTTP/1.1"); ++i) Sleep(20);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  {
    TArtwork artwork({TFMain::kSkin});
    TFMain window(artwork);
    player.join();
    EXPECT_TRUE(boxShown);
    EXPECT_EQ(window.InstalledRevision, 0);
    EXPECT_TRUE(PumpUntil(10, [&] { return server.Has("GET /upd/news/index.html HTTP/1.1"); }));
    EXPECT_TRUE(server.Has("GET /upd/patch/files.lst.bz2 HTTP/1.1"));
    EXPECT_TRUE(PumpUntil(10, [&] { return !window.RunActive; }));
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quillmarsh");
  platform::SetCurrentFolder(saved);
}

}  // namespace
