#include <windows.h>
#include <wininet.h>

#include "platform/http.h"

namespace platform {

struct HttpGet::State {
  HINTERNET Root = nullptr;
  HINTERNET Url = nullptr;
};

HttpGet::HttpGet(const std::string& url) : Request(std::make_unique<State>()) {
  // The system's configured proxy settings; a failed root open makes the next call fail.
  Request->Root = InternetOpenA("Tarnwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // A server that stops sending in the middle of a body ends it after 30 s: the run, and the
  // START button it hides, are never held for good.
  DWORD timeout = 30000;
  InternetSetOptionA(Request->Root, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  Request->Url = InternetOpenUrlA(Request->Root, url.c_str(), nullptr, 0, 0, 0);
  if (Request->Url) DeleteUrlCacheEntry(url.c_str());
}

HttpGet::~HttpGet() {
  if (Request->Url) InternetCloseHandle(Request->Url);
  if (Request->Root) InternetCloseHandle(Request->Root);
}

bool HttpGet::IsOpen() const { return Request->Url != nullptr; }

uint32_t HttpGet::Read(void* buffer, uint32_t count) {
  // The count is 0 at the end of the data and when the read fails; the result says no more.
  DWORD done = 0;
  InternetReadFile(Request->Url, buffer, count, &done);
  return done;
}

}  // namespace platform
