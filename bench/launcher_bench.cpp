// Measures the launcher's window under Wine:
//   launcher_bench region RUNS          skin outline from the background picture: the launcher's
//                                       way against one region operation per key pixel
//   launcher_bench startup EXE [CLASS]  from process start to the window's first paint; with
//                                       the launcher's class, then until its start-up run has
//                                       ended, and its memory then
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/SkinPerPixel.h"
#include "ui/Artwork.h"
#include "ui/Skin.h"
#include "util/Numbers.h"

namespace {

using Clock = std::chrono::steady_clock;
// A start-up run that installs a large release over a slow line takes minutes.
constexpr double kLongestRun = 30 * 60 * 1000;

double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

template <typename Make>
double MedianMilliseconds(int runs, Make make) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    HRGN region = make();
    times.push_back(Milliseconds(start));
    DeleteObject(region);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

int Region(int runs) {
  const TBitmap picture = TArtwork().Take("BACKGROUND");
  const double ours = MedianMilliseconds(runs, [&] { return SkinRegion(picture); });
  const double plain =
      MedianMilliseconds(runs, [&] { return SkinRegionPerPixel(picture.Handle()); });
  HRGN a = SkinRegion(picture), b = SkinRegionPerPixel(picture.Handle());
  std::printf("skin outline 800x599: %.1f ms, per-pixel %.1f ms, ratio %.3f, equal %s\n", ours,
              plain, ours / plain, EqualRgn(a, b) ? "yes" : "NO");
  return 0;
}

// Whether the window has painted: some pixel inside it on screen is not black.
bool Painted(HWND window) {
  RECT r;
  GetWindowRect(window, &r);
  HDC screen = GetDC(nullptr);
  bool painted = false;
  for (int i = 1; i < 10 && !painted; ++i)
    painted = GetPixel(screen, r.left + (r.right - r.left) * i / 10, (r.top + r.bottom) / 2) != 0;
  ReleaseDC(nullptr, screen);
  return painted;
}

int Startup(const std::string& exe, const char* className) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string command = "\"" + exe + "\"";
  // The first screen access loads the display driver into this process: done before the clock
  // starts, so that the measurement does not hold this process's own start.
  ReleaseDC(nullptr, GetDC(nullptr));
  const auto start = Clock::now();
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return std::fprintf(stderr, "cannot start %s\n", exe.c_str()), 1;
  HWND window = nullptr;
  while (Milliseconds(start) < 30000 && !((window = FindWindowA(className, nullptr)) &&
                                          IsWindowVisible(window) && Painted(window)))
    Sleep(1);
  std::printf("%s: first paint after %.0f ms\n", exe.c_str(), Milliseconds(start));
  if (std::string(className) == "TFMain") {
    // The run hides the start button with its first hand-over and shows it with its last.
    const auto startButtonShown = [window] {
      DWORD_PTR shown = 0;
      SendMessageTimeoutA(window, WM_CONTROL_SHOWN, MAKEWPARAM(686, 485), 0, SMTO_ABORTIFHUNG, 1000,
                          &shown);
      return shown == 1;
    };
    while (Milliseconds(start) < kLongestRun && startButtonShown()) Sleep(1);
    while (Milliseconds(start) < kLongestRun && !startButtonShown()) Sleep(1);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory);
    std::printf(
        "start-up run ended after %.0f ms; working set %.1f MiB (peak %.1f MiB), "
        "private %.1f MiB\n",
        Milliseconds(start), memory.WorkingSetSize / 1048576.0,
        memory.PeakWorkingSetSize / 1048576.0, memory.PagefileUsage / 1048576.0);
  }
  TerminateProcess(process.hProcess, 0);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const int runs = argc == 3 ? ParseInteger<int>(argv[2]).value_or(0) : 0;
  if (mode == "region" && runs > 0) return Region(runs);
  if (mode == "startup" && (argc == 3 || argc == 4))
    return Startup(argv[2], argc == 4 ? argv[3] : "TFMain");
  std::fputs("usage: launcher_bench region RUNS | startup EXE [WINDOW_CLASS]\n", stderr);
  return 2;
}
