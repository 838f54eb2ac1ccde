#include <windows.h>

#include <atomic>
#include <exception>

#include "platform/handover.h"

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

LRESULT CALLBACK HandOverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kRunMessage) {
    auto* call = reinterpret_cast<Call*>(lParam);
    try {
      (*call->Procedure)();
    } catch (...) {
      call->Error = std::current_exception();
    }
    call->Done.store(true, std::memory_order_release);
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
}

HandOver::~HandOver() {
  if (Shared->Window) DestroyWindow(Shared->Window);
}

void HandOver::Run(const std::function<void()>& procedure) {
  Call call;
  call.Procedure = &procedure;
  PostMessageA(Shared->Window, kRunMessage, 0, reinterpret_cast<LPARAM>(&call));
  // Posting and then spinning is the cheapest round trip (SendMessage costs about twice as much
  // under Wine); a window thread that stays busy is waited for by sleeping.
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
