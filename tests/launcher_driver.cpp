// Drives the launcher's main window from outside, as a player would, and reports what it shows.
//   launcher_driver wait-run SECONDS       wait for the window and for its update run to end,
//                                          printing the status line whenever it changes
//   launcher_driver status                 the status line and both gauges (position/maximum)
//   launcher_driver click BUTTON           start | fullcheck | cancel | close; returns once the
//                                          launcher has handled the click
//   launcher_driver wait-status TEXT SECONDS
//                                          wait until the status line reads TEXT with the
//                                          start button shown
//   launcher_driver region                 check the window's outline has the skin's holes
//   launcher_driver hover                  check that a button's picture follows the pointer
//   launcher_driver show-settings          show the (otherwise unreachable) settings window
//   launcher_driver wait-closed SECONDS    wait until the main window is gone
//   launcher_driver screenshot FILE [settings]
//                                          save the main (or settings) window as seen on screen
//                                          to a 24-bit BMP file and check a few of its pixels
// Exit status 0 when what was asked holds.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_GAUGE_POSITION = WM_APP + 0x100;
constexpr UINT WM_GAUGE_MAX = WM_APP + 0x101;

HWND MainWindow() { return FindWindowA("TFMain", nullptr); }

struct Search {
  const char* ClassName;
  POINT At;
  HWND Found;
};

// The child of the main window of the given class whose top-left corner is at (x, y).
HWND Child(const char* className, int x, int y) {
  Search search{className, {x, y}, nullptr};
  EnumChildWindows(
      MainWindow(),
      [](HWND child, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        char name[64];
        GetClassNameA(child, name, sizeof name);
        RECT r;
        GetWindowRect(child, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(GetParent(child), &corner);
        if (std::string(name) == s->ClassName && corner.x == s->At.x && corner.y == s->At.y) {
          s->Found = child;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

std::string StatusLine() {
  char text[512] = "";
  SendMessageTimeoutA(Child("TLabel", 128, 512), WM_GETTEXT, sizeof text,
                      reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
  return text;
}

long Gauge(int y, UINT message) {
  DWORD_PTR result = 0;
  SendMessageTimeoutA(Child("TGauge", 127, y), message, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
  return static_cast<long>(result);
}

HWND Button(const std::string& name) {
  if (name == "start") return Child("TImage", 686, 485);
  if (name == "fullcheck") return Child("TImage", 575, 506);
  if (name == "cancel") return Child("TImage", 575, 535);
  if (name == "close") return Child("TImage", 768, 15);
  return nullptr;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WaitFor(double seconds, bool (*condition)()) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    Sleep(20);
  }
  return false;
}

// A run is on from the moment its first hand-over hides the start button until its last shows it.
int WaitRun(double seconds) {
  if (!WaitFor(seconds, [] { return MainWindow() != nullptr && Button("start") != nullptr; })) {
    std::puts("no launcher window");
    return 1;
  }
  std::string last = StatusLine();
  std::printf("status: %s\n", last.c_str());
  bool started = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    const std::string now = StatusLine();
    if (now != last) std::printf("status: %s\n", (last = now).c_str());
    std::fflush(stdout);
    const bool buttonShown = IsWindowVisible(Button("start"));
    if (!buttonShown) started = true;
    // A run that fails at once may hide the button for less than a poll: its final status tells.
    const bool finalStatus = now == "Update Failed" || now == "All the files have been updated";
    if ((started || finalStatus) && buttonShown) {
      std::printf("run ended: %s\n", StatusLine().c_str());
      return 0;
    }
    Sleep(10);
  }
  std::puts("the run did not end in time");
  return 1;
}

void Click(HWND button) {
  SendMessageTimeoutA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5), SMTO_ABORTIFHUNG, 5000,
                      nullptr);
  SendMessageTimeoutA(button, WM_LBUTTONUP, 0, MAKELPARAM(5, 5), SMTO_ABORTIFHUNG, 5000, nullptr);
}

int WaitStatus(const std::string& text, double seconds) {
  static std::string wanted;
  wanted = text;
  const bool reached =
      WaitFor(seconds, [] { return StatusLine() == wanted && IsWindowVisible(Button("start")); });
  std::printf("status: %s\n", StatusLine().c_str());
  return reached ? 0 : 1;
}

int Region() {
  HWND window = MainWindow();
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetWindowRgn(window, region);
  const bool holes = kind == COMPLEXREGION && !PtInRegion(region, 0, 0) &&
                     !PtInRegion(region, 799, 598) && PtInRegion(region, 400, 300);
  RECT box;
  GetRgnBox(region, &box);
  std::printf("region kind %d, box %ld,%ld-%ld,%ld, corner holes %s\n", kind, box.left, box.top,
              box.right, box.bottom, holes ? "yes" : "no");
  DeleteObject(region);
  return holes ? 0 : 1;
}

// The colours of a button's picture on screen, summed over a few of its pixels.
long ScreenLook(HWND button) {
  RECT r;
  GetWindowRect(button, &r);
  HDC screen = GetDC(nullptr);
  long sum = 0;
  for (int i = 1; i < 8; ++i) {
    const COLORREF c =
        GetPixel(screen, r.left + (r.right - r.left) * i / 8, r.top + (r.bottom - r.top) * i / 8);
    sum += GetRValue(c) + GetGValue(c) * 3 + GetBValue(c) * 7;
  }
  ReleaseDC(nullptr, screen);
  return sum;
}

void MoveTo(int x, int y) {
  SetCursorPos(x, y);
  Sleep(300);
}

int Hover() {
  HWND button = Button("fullcheck");
  RECT r;
  GetWindowRect(button, &r);
  SetForegroundWindow(MainWindow());
  MoveTo(r.left - 40, r.top - 40);
  const long rest = ScreenLook(button);
  MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  MoveTo((r.left + r.right) / 2 + 1, (r.top + r.bottom) / 2);
  const long hover = ScreenLook(button);
  MoveTo(r.left - 40, r.top - 40);
  const long back = ScreenLook(button);
  std::printf("picture at rest %ld, hovered %ld, after leaving %ld\n", rest, hover, back);
  return rest != hover && rest == back ? 0 : 1;
}

// The screen's pixels in the window's rectangle, as a bottom-up 24-bit BMP file.
bool SaveScreen(HWND window, const std::string& path, std::vector<uint8_t>& pixels, RECT& area) {
  GetWindowRect(window, &area);
  const int width = area.right - area.left, height = area.bottom - area.top;
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  HBITMAP bits = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(copy, bits);
  BitBlt(copy, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  SelectObject(copy, old);
  BITMAPINFOHEADER header{sizeof header, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const int stride = (width * 3 + 3) & ~3;
  pixels.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  GetDIBits(copy, bits, 0, static_cast<UINT>(height), pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  DeleteObject(bits);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  BITMAPFILEHEADER file{
      0x4d42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof header + pixels.size()), 0, 0,
      sizeof(BITMAPFILEHEADER) + sizeof header};
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(pixels.data(), 1, pixels.size(), out);
  return std::fclose(out) == 0;
}

COLORREF PixelAt(const std::vector<uint8_t>& pixels, const RECT& area, int x, int y) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  const uint8_t* p =
      &pixels[static_cast<size_t>((height - 1 - y) * ((width * 3 + 3) & ~3) + x * 3)];
  return RGB(p[2], p[1], p[0]);
}

int Screenshot(const std::string& path, bool settings) {
  HWND window = settings ? FindWindowA("TForm1", nullptr) : MainWindow();
  if (settings) {
    ShowWindow(window, SW_SHOWNA);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    Sleep(500);
  }
  std::vector<uint8_t> pixels;
  RECT area;
  const bool saved = SaveScreen(window, path, pixels, area);
  if (settings) ShowWindow(window, SW_HIDE);
  if (!saved) return 1;
  // The corner is a hole in the outline: what lies behind shows, never the key colour.
  const bool hole = PixelAt(pixels, area, 0, 0) != RGB(255, 0, 255);
  bool ok = hole;
  std::printf("%s: %ldx%ld, corner is a hole: %s", path.c_str(), area.right - area.left,
              area.bottom - area.top, hole ? "yes" : "no");
  if (!settings) {
    // An empty gauge is black; the background around it is not.
    const bool gauge = PixelAt(pixels, area, 300, 533) == RGB(0, 0, 0);
    const bool background = PixelAt(pixels, area, 400, 300) != RGB(0, 0, 0);
    std::printf(", empty gauge black: %s, background drawn: %s", gauge ? "yes" : "no",
                background ? "yes" : "no");
    ok = ok && gauge && background;
  }
  std::printf("\n");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "wait-run" && argc == 3) return WaitRun(std::atof(argv[2]));
  if (command == "wait-closed" && argc == 3) {
    const bool closed = WaitFor(std::atof(argv[2]), [] { return MainWindow() == nullptr; });
    std::puts(closed ? "closed" : "still open");
    return closed ? 0 : 1;
  }
  if (!MainWindow()) {
    std::puts("no launcher window");
    return 1;
  }
  if (command == "status") {
    std::printf("status: %s\nfile gauge %ld/%ld\ntotal gauge %ld/%ld\n", StatusLine().c_str(),
                Gauge(531, WM_GAUGE_POSITION), Gauge(531, WM_GAUGE_MAX),
                Gauge(546, WM_GAUGE_POSITION), Gauge(546, WM_GAUGE_MAX));
    return 0;
  }
  if (command == "click" && argc == 3 && Button(argv[2])) {
    Click(Button(argv[2]));
    return 0;
  }
  if (command == "wait-status" && argc == 4) return WaitStatus(argv[2], std::atof(argv[3]));
  if (command == "region") return Region();
  if (command == "screenshot" && (argc == 3 || argc == 4))
    return Screenshot(argv[2], argc == 4 && std::string(argv[3]) == "settings");
  if (command == "hover") return Hover();
  if (command == "show-settings") {
    HWND settings = FindWindowA("TForm1", nullptr);
    if (!settings) return 1;
    ShowWindow(settings, SW_SHOWNA);
    return 0;
  }
  std::fputs("usage: see the head of launcher_driver.cpp\n", stderr);
  return 2;
}
