#include <windows.h>
#include <wininet.h>

#include <algorithm>

#include "platform/error.h"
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
  decltype(&HttpQueryInfoA) QueryInfo = Load<decltype(HttpQueryInfoA)>("HttpQueryInfoA");
};

const WinInet& Api() {
  static const WinInet api;  // a failed load raises here, and again on the next request
  return api;
}

// WinINet's own text for its error codes (12001 and up), which the system's table lacks.
std::string ErrorText(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleA("wininet.dll"), code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length > 0 ? std::string(text, length) : std::string();
  LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.'))
    message.pop_back();
  if (!message.empty()) return message;
  SetLastError(code);
  return LastErrorMessage();
}

}  // namespace

struct HttpGet::State {
  HINTERNET Root = nullptr;
  HINTERNET Url = nullptr;
  DWORD Error = 0;  // of the failed open or read
};

HttpGet::HttpGet(const std::string& url, const std::vector<std::string>& headers)
    : Request(std::make_unique<State>()) {
  const WinInet& api = Api();
  // The system's configured proxy settings; a failed root open makes the next call fail.
  Request->Root = api.Open("Tarnwick", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  // A server that stops sending in the middle of a body ends it after 30 s: the run, and the
  // START button it hides, are never held for good.
  DWORD timeout = 30000;
  api.SetOption(Request->Root, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof timeout);
  std::string lines;
  for (const std::string& header : headers) lines += header + "\r\n";
  // The body goes only to the caller: written to WinINet's cache as well, every byte would be
  // written to disk twice (and the cache's index locked for each request). The headers go with
  // the request as they are; a length of -1 would have WinINet measure them.
  Request->Url = api.OpenUrl(Request->Root, url.c_str(), lines.empty() ? nullptr : lines.c_str(),
                             static_cast<DWORD>(lines.size()), INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (!Request->Url) Request->Error = GetLastError();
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
  if (!Api().Read(Request->Url, buffer, count, &done)) Request->Error = GetLastError();
  return done;
}

int HttpGet::Status() const {
  if (!Request->Url) return 0;
  DWORD code = 0, size = sizeof code;
  if (!Api().QueryInfo(Request->Url, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size,
                       nullptr))
    return 0;
  return static_cast<int>(code);
}

std::string HttpGet::StatusText() const {
  char text[256];
  DWORD size = sizeof text;
  if (!Request->Url || !Api().QueryInfo(Request->Url, HTTP_QUERY_STATUS_TEXT, text, &size, nullptr))
    return "";
  return std::string(text, size);
}

std::string HttpGet::Header(const std::string& name) const {
  std::string value;
  if (!Request->Url) return value;
  std::string buffer(256, '\0');
  // Each occurrence by its index; the buffer names the header going in and holds its value
  // coming out.
  for (DWORD index = 0;;) {
    const DWORD before = index;
    buffer.replace(0, name.size() + 1, name.c_str(), name.size() + 1);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!Api().QueryInfo(Request->Url, HTTP_QUERY_CUSTOM, buffer.data(), &size, &index)) {
      if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
      buffer.assign(std::max<size_t>(size + 1, name.size() + 1), '\0');
      index = before;
      continue;
    }
    if (!value.empty()) value += ", ";
    value.append(buffer, 0, size);
    if (index == before) break;  // no further occurrence to move on to
  }
  return value;
}

std::string HttpGet::Failure() const {
  return Request->Error == 0 ? std::string() : ErrorText(Request->Error);
}

}  // namespace platform
