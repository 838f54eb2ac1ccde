#include <windows.h>
#include <wininet.h>

#include "platform/http.h"
#include "platform/system_library.h"

namespace platform {

namespace {

template <typename Function>
Function* Load(const char* name) {
  return SystemFunction<Function>("wininet.dll", name);
}

// WinINet, from the system folder: the program imports no DLL that a copy beside it could replace.
struct WinInet {
  decltype(&InternetOpenA) Open = Load<decltype(InternetOpenA)>("InternetOpenA");
  decltype(&InternetSetOptionA) SetOption =
      Load<decltype(InternetSetOptionA)>("InternetSetOptionA");
  decltype(&InternetOpenUrlA) OpenUrl = Load<decltype(InternetOpenUrlA)>("InternetOpenUrlA");
  decltype(&DeleteUrlCacheEntryA) DeleteCacheEntry =
      Load<decltype(DeleteUrlCacheEntryA)>("DeleteUrlCacheEntryA");
  decltype(&InternetReadFile) Read = Load<decltype(InternetReadFile)>("InternetReadFile");
  decltype(&InternetCloseHandle) Close = Load<decltype(InternetCloseHandle)>("InternetCloseHandle");
};

const WinInet& Api() {
  static const WinInet api;  // a failed load raises here, and again on the next request
  return api;
}

}  // namespace

struct HttpGet::State {
  HINTERNET Root = nullptr;
  HINTERNET Url = nullptr;
};

HttpGet::HttpGet(const std::string& url) : Request(std::make_unique<State>()) {
  const WinInet& api = Api();
  // The system's configured proxy settings; a failed root open makes the next call fail.
  Request->Root = api.Open("Tarnwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // A server that stops sending in the middle of a body ends it after 30 s: the run, and the
  // START button it hides, are never held for good.
  DWORD timeout = 30000;
  api.SetOption(Request->Root, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  Request->Url = api.OpenUrl(Request->Root, url.c_str(), nullptr, 0, 0, 0);
  if (Request->Url) api.DeleteCacheEntry(url.c_str());
}

HttpGet::~HttpGet() {
  if (Request->Url) Api().Close(Request->Url);
  if (Request->Root) Api().Close(Request->Root);
}

bool HttpGet::IsOpen() const { return Request->Url != nullptr; }

uint32_t HttpGet::Read(void* buffer, uint32_t count) {
  // The count is 0 at the end of the data and when the read fails; the result says no more.
  DWORD done = 0;
  Api().Read(Request->Url, buffer, count, &done);
  return done;
}

}  // namespace platform
