// The main window as it starts, under Wine.
#include <winsock2.h>

#include <windows.h>

#include <exdispid.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/TestFiles.h"
#include "tests/ui/UiFixture.h"
#include "ui/Artwork.h"
#include "ui/Controls.h"
#include "ui/Deployment.h"
#include "ui/UnitMain.h"

namespace {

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
