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
//   launcher_driver hover                  check that a button's picture on screen follows the
//                                          pointer
//   launcher_driver show-settings          show the (otherwise unreachable) settings window
//   launcher_driver wait-closed SECONDS    wait until the main window is gone
//   launcher_driver screenshot FILE [settings]
//                                          save the main (or settings) window as seen on screen
//                                          to a 24-bit BMP file and check a few of its pixels; the
//                                          settings window once it shows its picture (widened
//                                          as the window is)
// Exit status 0 when what was asked holds.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "ui/Artwork.h"
#include "ui/Controls.h"

namespace {

HWND MainWindow() { return FindWindowA("TFMain", nullptr); }

// Asks the main window about its drawn control with its top-left corner at (x, y); -1 when
// there is none or the window does not answer.
long Ask(UINT message, int x, int y, LPARAM lParam = 0) {
  DWORD_PTR result = static_cast<DWORD_PTR>(-1);
  if (!SendMessageTimeoutA(MainWindow(), message, MAKEWPARAM(x, y), lParam, SMTO_ABORTIFHUNG, 2000,
                           &result))
    return -1;
  return static_cast<long>(static_cast<LRESULT>(result));
}

std::string Received;  // what a window of the launcher sent back, by WM_COPYDATA

LRESULT CALLBACK Receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_COPYDATA) return DefWindowProcA(window, message, wParam, lParam);
  const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
  Received.assign(static_cast<const char*>(data->lpData), data->cbData);
  return 1;
}

// The window to which the launcher sends its answers back; they come while this process waits
// for the answer to its question.
HWND Receiver() {
  static HWND receiver = [] {
    WNDCLASSA receiverClass{};
    receiverClass.lpfnWndProc = Receive;
    receiverClass.hInstance = GetModuleHandleA(nullptr);
    receiverClass.lpszClassName = "Receiver";
    RegisterClassA(&receiverClass);
    return CreateWindowExA(0, "Receiver", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           receiverClass.hInstance, nullptr);
  }();
  Received.clear();
  return receiver;
}

std::string StatusLine() {
  Ask(WM_CONTROL_TEXT, 128, 512, reinterpret_cast<LPARAM>(Receiver()));
  return Received;
}

// The drawn controls that window shows, in its client area.
std::vector<RECT> DrawnControls(HWND window) {
  DWORD_PTR answer = 0;
  SendMessageTimeoutA(window, WM_DRAWN_CONTROLS, 0, reinterpret_cast<LPARAM>(Receiver()),
                      SMTO_ABORTIFHUNG, 2000, &answer);
  std::vector<RECT> shown(Received.size() / sizeof(RECT));
  if (!shown.empty()) std::memcpy(shown.data(), Received.data(), shown.size() * sizeof(RECT));
  return shown;
}

long Gauge(int y, UINT message) { return Ask(message, 127, y); }

// A button of the main window: where it lies in the window.
struct TButton {
  RECT Bounds;
  bool Shown() const { return Ask(WM_CONTROL_SHOWN, Bounds.left, Bounds.top) == 1; }
  bool Exists() const { return Ask(WM_CONTROL_SHOWN, Bounds.left, Bounds.top) != -1; }
  // Where the screen shows it.
  RECT OnScreen() const {
    RECT area = Bounds;
    MapWindowPoints(MainWindow(), nullptr, reinterpret_cast<POINT*>(&area), 2);
    return area;
  }
};

const TButton* Button(const std::string& name) {
  static const TButton start{{686, 485, 782, 584}}, fullcheck{{575, 506, 676, 533}},
      cancel{{575, 535, 676, 562}}, close{{768, 15, 788, 35}};
  if (name == "start") return &start;
  if (name == "fullcheck") return &fullcheck;
  if (name == "cancel") return &cancel;
  if (name == "close") return &close;
  return nullptr;
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

template <typename Condition>
bool WaitFor(double seconds, Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    Sleep(20);
  }
  return false;
}

// A run is on from the moment its first hand-over hides the start button until its last shows it.
int WaitRun(double seconds) {
  if (!WaitFor(seconds, [] { return MainWindow() != nullptr && Button("start")->Exists(); })) {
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
    const bool buttonShown = Button("start")->Shown();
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

// Presses and releases the left button a little inside the button's corner.
void Click(const TButton& button) {
  const LPARAM at = MAKELPARAM(button.Bounds.left + 5, button.Bounds.top + 5);
  SendMessageTimeoutA(MainWindow(), WM_LBUTTONDOWN, MK_LBUTTON, at, SMTO_ABORTIFHUNG, 5000,
                      nullptr);
  SendMessageTimeoutA(MainWindow(), WM_LBUTTONUP, 0, at, SMTO_ABORTIFHUNG, 5000, nullptr);
}

int WaitStatus(const std::string& text, double seconds) {
  static std::string wanted;
  wanted = text;
  const bool reached =
      WaitFor(seconds, [] { return StatusLine() == wanted && Button("start")->Shown(); });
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

// Lets std::unique_ptr release a handle with Free.
template <auto Free>
struct Releases {
  template <typename Handle>
  void operator()(Handle handle) const {
    Free(handle);
  }
};
using OwnedProcess = std::unique_ptr<void, Releases<CloseHandle>>;
using OwnedModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, Releases<FreeLibrary>>;
using OwnedBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, Releases<DeleteObject>>;

// Pixels as 0xRRGGBB, top row first.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  uint32_t At(int x, int y) const {
    return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
  }
};

// The skin's key colour: where a form's picture has it, its outline has a hole.
constexpr uint32_t kKeyColour = 0xff00ff;

Picture PictureOf(HBITMAP bits) {
  BITMAP size{};
  GetObjectA(bits, sizeof size, &size);
  Picture picture{size.bmWidth, size.bmHeight, {}};
  picture.Pixels.resize(static_cast<size_t>(size.bmWidth) * static_cast<size_t>(size.bmHeight));
  BITMAPINFOHEADER header{
      sizeof header, size.bmWidth, -size.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bits, 0, static_cast<UINT>(size.bmHeight), picture.Pixels.data(),
            reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  for (uint32_t& pixel : picture.Pixels) pixel &= 0xffffff;  // the top byte is no colour
  return picture;
}

// What the screen shows in area.
Picture OnScreen(const RECT& area) {
  HDC screen = GetDC(nullptr);
  HDC copy = CreateCompatibleDC(screen);
  const OwnedBitmap bits(
      CreateCompatibleBitmap(screen, area.right - area.left, area.bottom - area.top));
  HGDIOBJ old = SelectObject(copy, bits.get());
  BitBlt(copy, 0, 0, area.right - area.left, area.bottom - area.top, screen, area.left, area.top,
         SRCCOPY);
  SelectObject(copy, old);
  DeleteDC(copy);
  ReleaseDC(nullptr, screen);
  return PictureOf(bits.get());
}

// One of the launcher's pictures, read from the program file of the process that owns its window;
// empty when it cannot be read.
Picture LauncherPicture(const char* name) {
  DWORD id = 0;
  GetWindowThreadProcessId(MainWindow(), &id);
  const OwnedProcess process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
  char path[MAX_PATH];
  DWORD length = sizeof path;
  if (!process || !QueryFullProcessImageNameA(process.get(), 0, path, &length)) return {};
  const OwnedModule program(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE));
  if (!program) return {};
  try {
    TArtwork artwork({}, program.get());
    return PictureOf(artwork.Take(name).Handle());
  } catch (const std::exception& error) {
    std::printf("%s\n", error.what());
    return {};
  }
}

// The settings window's picture as a window width pixels wide shows it: a window widened for a
// wide font fills the extra width with copies of the columns at a quarter and at three quarters
// of the picture, half on each side of its middle.
Picture Widened(const Picture& picture, int width) {
  const int extra = width - picture.Width, first = extra / 2, quarter = picture.Width / 4,
            back = picture.Width - quarter;
  Picture wide{width, picture.Height, {}};
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < width; ++x) {
      const int from = x < quarter           ? x
                       : x < quarter + first ? quarter
                       : x < back + first    ? x - first
                       : x < back + extra    ? back - 1
                                             : x - extra;
      wide.Pixels.push_back(picture.At(from, y));
    }
  return wide;
}

// Where the screen shows the visible child windows of window and, with drawn, the controls it
// draws itself.
std::vector<RECT> Covering(HWND window, bool drawn) {
  std::vector<RECT> covering = drawn ? DrawnControls(window) : std::vector<RECT>{};
  for (RECT& r : covering) MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        RECT r;
        if (IsWindowVisible(child) && GetWindowRect(child, &r))
          reinterpret_cast<std::vector<RECT>*>(data)->push_back(r);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&covering));
  return covering;
}

// Whether the screen shows picture in area, wherever the picture has no hole and nothing of
// covering (on the screen) lies over it.
bool Shows(const RECT& area, const Picture& picture, const std::vector<RECT>& covering) {
  const Picture screen = OnScreen(area);
  if (picture.Pixels.empty() || screen.Width != picture.Width || screen.Height != picture.Height)
    return false;
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      if (picture.At(x, y) == kKeyColour || screen.At(x, y) == picture.At(x, y)) continue;
      const POINT at{area.left + x, area.top + y};
      bool covered = false;
      for (const RECT& r : covering) covered = covered || PtInRect(&r, at);
      if (!covered) return false;
    }
  return true;
}

// Moves the pointer and waits until the launcher has handled it and the button's picture on the
// screen is the one expected.
bool PointAndSee(POINT at, const RECT& button, const Picture& expected, const char* step) {
  SetCursorPos(at.x, at.y);
  const bool shown =
      WaitFor(5, [&] { return Shows(button, expected, Covering(MainWindow(), false)); });
  std::printf("%s: %s\n", step, shown ? "as expected" : "not shown within 5 s");
  return shown;
}

int Hover() {
  const Picture rest = LauncherPicture("FULLCHECK_REST");
  const Picture hover = LauncherPicture("FULLCHECK_HOVER");
  if (rest.Pixels.empty() || rest.Pixels == hover.Pixels) {
    std::puts("the button's pictures are missing or alike");
    return 1;
  }
  const RECT r = Button("fullcheck")->OnScreen();
  SetForegroundWindow(MainWindow());
  const POINT away{r.left - 40, r.top - 40};
  const POINT over{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  const bool follows = PointAndSee(away, r, rest, "picture at rest") &&
                       PointAndSee(over, r, hover, "picture hovered") &&
                       PointAndSee(away, r, rest, "picture after leaving");
  return follows ? 0 : 1;
}

// Saves picture as a bottom-up 24-bit BMP file.
bool SaveBmp(const Picture& picture, const std::string& path) {
  const int stride = (picture.Width * 3 + 3) & ~3;
  std::vector<uint8_t> rows(static_cast<size_t>(stride) * static_cast<size_t>(picture.Height), 0);
  for (int y = 0; y < picture.Height; ++y)
    for (int x = 0; x < picture.Width; ++x) {
      uint8_t* p = &rows[static_cast<size_t>((picture.Height - 1 - y) * stride + x * 3)];
      const uint32_t colour = picture.At(x, y);
      p[0] = static_cast<uint8_t>(colour);
      p[1] = static_cast<uint8_t>(colour >> 8);
      p[2] = static_cast<uint8_t>(colour >> 16);
    }
  BITMAPINFOHEADER header{
      sizeof header, picture.Width, picture.Height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BITMAPFILEHEADER file{0x4d42,
                        static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof header + rows.size()),
                        0, 0, sizeof(BITMAPFILEHEADER) + sizeof header};
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  std::fwrite(&file, sizeof file, 1, out);
  std::fwrite(&header, sizeof header, 1, out);
  std::fwrite(rows.data(), 1, rows.size(), out);
  return std::fclose(out) == 0;
}

int Screenshot(const std::string& path, bool settings) {
  HWND window = settings ? FindWindowA("TForm1", nullptr) : MainWindow();
  if (settings) {
    Picture skin = LauncherPicture("SETTINGS");
    if (skin.Pixels.empty()) {
      std::puts("the settings window's picture cannot be read");
      return 1;
    }
    RECT own;
    GetWindowRect(window, &own);
    if (own.right - own.left > skin.Width) skin = Widened(skin, own.right - own.left);
    ShowWindow(window, SW_SHOWNA);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The launcher's thread paints the window after these return, and Wine puts it on the screen
    // after that.
    if (!WaitFor(5, [&] {
          RECT area;
          GetWindowRect(window, &area);
          return Shows(area, skin, Covering(window, true));
        })) {
      ShowWindow(window, SW_HIDE);
      std::puts("the settings window did not show its picture within 5 s");
      return 1;
    }
  }
  RECT area;
  GetWindowRect(window, &area);
  const Picture screen = OnScreen(area);
  if (settings) ShowWindow(window, SW_HIDE);
  if (!SaveBmp(screen, path)) return 1;
  // The corner is a hole in the outline: what lies behind shows, never the key colour.
  const bool hole = screen.At(0, 0) != kKeyColour;
  bool ok = hole;
  std::printf("%s: %dx%d, corner is a hole: %s", path.c_str(), screen.Width, screen.Height,
              hole ? "yes" : "no");
  if (!settings) {
    // An empty gauge is black; the background around it is not.
    const bool gauge = screen.At(300, 533) == 0;
    const bool background = screen.At(400, 300) != 0;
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
    Click(*Button(argv[2]));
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
