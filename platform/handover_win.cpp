#include <windows.h>

#include <atomic>
#include <chrono>
#include <exception>

#include "platform/handover.h"
#include "platform/poll.h"

namespace platform {

namespace {

constexpr UINT kRunMessage = WM_APP + 1;
constexpr UINT kQuitMessage = WM_APP + 2;
const char kClassName[] = "GlintpostHandOver";

struct Call {
  const std::function<void()>* Procedure;
  std::exception_ptr Error;
  std::atomic<bool> Done{false};
};

// Where a caller leaves its call, and whether the window thread is polling for it. A call left
// while the window thread polls needs no message: waking a thread's message loop costs far more
// than a whole hand-over between a polling window thread and a waiting caller (about 90 against
// a few microseconds under Wine).
struct Pending {
  std::atomic<Call*> Slot{nullptr};
  std::atomic<bool> Polling{false};
};

void RunCall(Call* call) {
  try {
    (*call->Procedure)();
  } catch (...) {
    call->Error = std::current_exception();
  }
  call->Done.store(true, std::memory_order_release);
}

// Runs the call left in the slot, then polls for the next ones while they come in quick
// succession, as the chunks of a download do. A streak ends after 10 ms, so that the window's own
// messages (painting, input) are served between streaks.
void ServeCalls(Pending& pending) {
  const auto streakEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
  pending.Polling.store(true);
  while (PollFor(std::chrono::microseconds(100), [&] { return pending.Slot.load() != nullptr; })) {
    RunCall(pending.Slot.exchange(nullptr));
    if (std::chrono::steady_clock::now() >= streakEnd) break;
  }
  // A caller that still saw the window thread polling has posted no message: its call is picked
  // up here.
  pending.Polling.store(false);
  if (Call* call = pending.Slot.exchange(nullptr)) RunCall(call);
}

LRESULT CALLBACK HandOverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunMessage) {
    ServeCalls(*reinterpret_cast<Pending*>(GetWindowLongPtrA(window, GWLP_USERDATA)));
    return 0;
  }
  if (message == kQuitMessage) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

struct HandOver::State {
  HWND Window = nullptr;
  Pending Calls;
};

HandOver::HandOver() : Shared(std::make_unique<State>()) {
  static const ATOM registered = [] {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HandOverProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kClassName;
    return RegisterClassA(&windowClass);
  }();
  (void)registered;
  // A message-only window: it lives on this thread and any message loop here serves it.
  Shared->Window = CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleA(nullptr), nullptr);
  SetWindowLongPtrA(Shared->Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Shared->Calls));
}

HandOver::~HandOver() {
  if (Shared->Window) DestroyWindow(Shared->Window);
}

void HandOver::Run(const std::function<void()>& procedure) {
  Call call;
  call.Procedure = &procedure;
  // One call at a time in the slot; the window thread empties it.
  for (Call* empty = nullptr; !Shared->Calls.Slot.compare_exchange_weak(empty, &call);
       empty = nullptr)
    YieldProcessor();
  if (!Shared->Calls.Polling.load()) PostMessageA(Shared->Window, kRunMessage, 0, 0);
  // The caller spins while the window thread works; a window thread that stays busy is waited
  // for by sleeping.
  for (int spins = 0; !call.Done.load(std::memory_order_acquire); ++spins) {
    if (spins < 20000) {
      SwitchToThread();
    } else {
      Sleep(1);
    }
  }
  if (call.Error) std::rethrow_exception(call.Error);
}

void HandOver::Serve() {
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

void HandOver::Quit() { PostMessageA(Shared->Window, kQuitMessage, 0, 0); }

}  // namespace platform
