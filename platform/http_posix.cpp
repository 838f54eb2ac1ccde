#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/http.h"

namespace platform {

namespace {
// What received bytes may keep of their room between reads: a few of libcurl's pieces.
constexpr size_t kKeptRoom = 256 * 1024;
}  // namespace

// libcurl pushes the body through a callback; Read pulls it, so the transfer is driven through
// the multi interface only as far as the next Read needs.
struct HttpGet::State {
  CURLM* Multi = nullptr;
  CURL* Easy = nullptr;
  curl_slist* Sent = nullptr;  // the request's extra header lines
  std::string Pending;         // received, not yet read
  size_t Taken = 0;
  bool Responded = false;
  bool Done = false;
  std::string Reason;                // of the status line
  std::vector<std::string> Headers;  // the response's header lines, line ends removed
  bool HeadersEnded = false;
  CURLcode Result = CURLE_OK;
  char Error[CURL_ERROR_SIZE] = {};

  static size_t OnBody(char* data, size_t size, size_t count, void* state) {
    auto* self = static_cast<State*>(state);
    self->Pending.append(data, size * count);
    return size * count;
  }

  static size_t OnHeader(char* data, size_t size, size_t count, void* state) {
    auto* self = static_cast<State*>(state);
    const std::string line(data, size * count);
    const std::string text = line.substr(0, line.find_first_of("\r\n"));
    if (!self->Responded) self->Reason = ReasonPhrase(line);
    if (text.rfind("HTTP/", 0) == 0) {  // a status line: a final response may follow an interim one
      self->Headers.clear();
      self->HeadersEnded = false;
    } else if (text.empty()) {
      self->HeadersEnded = true;
    } else {
      self->Headers.push_back(text);
    }
    self->Responded = true;
    return size * count;
  }

  // "Not Found" of "HTTP/1.1 404 Not Found\r\n"; empty when there is none (as in HTTP/2).
  static std::string ReasonPhrase(const std::string& statusLine) {
    const size_t code = statusLine.find(' ');
    const size_t reason = code == std::string::npos ? code : statusLine.find(' ', code + 1);
    if (reason == std::string::npos) return "";
    const size_t end = statusLine.find_first_of("\r\n", reason);
    return statusLine.substr(reason + 1, end == std::string::npos ? end : end - reason - 1);
  }

  // The transfer's result, once it has ended.
  void TakeResult() {
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(Multi, &left))
      if (message->msg == CURLMSG_DONE) Result = message->data.result;
  }

  // Moves the transfer on until more body has arrived or it has ended.
  void Pump() {
    const size_t before = Pending.size();
    while (!Done && Pending.size() == before) {
      int running = 0;
      if (curl_multi_perform(Multi, &running) != CURLM_OK) {
        Done = true;
        break;
      }
      if (running == 0) {
        TakeResult();
        Done = true;
        break;
      }
      if (Pending.size() == before) curl_multi_poll(Multi, nullptr, 0, 1000, nullptr);
    }
  }
};

HttpGet::HttpGet(const std::string& url, const std::vector<std::string>& headers)
    : Request(std::make_unique<State>()) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return;
  State& s = *Request;
  s.Multi = curl_multi_init();
  s.Easy = curl_easy_init();
  curl_easy_setopt(s.Easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.Easy, CURLOPT_USERAGENT, "Tarnwick");
  for (const std::string& header : headers) s.Sent = curl_slist_append(s.Sent, header.c_str());
  curl_easy_setopt(s.Easy, CURLOPT_HTTPHEADER, s.Sent);
  curl_easy_setopt(s.Easy, CURLOPT_WRITEFUNCTION, &State::OnBody);
  curl_easy_setopt(s.Easy, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(s.Easy, CURLOPT_HEADERFUNCTION, &State::OnHeader);
  curl_easy_setopt(s.Easy, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(s.Easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(s.Easy, CURLOPT_ERRORBUFFER, s.Error);
  // libcurl itself reads no environment for this; the curl program's variable is the known one.
  if (const char* authorities = std::getenv("CURL_CA_BUNDLE"); authorities && *authorities)
    curl_easy_setopt(s.Easy, CURLOPT_CAINFO, authorities);
  // A server that stops sending ends the body after 30 s, as on Windows.
  curl_easy_setopt(s.Easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(s.Easy, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_multi_add_handle(s.Multi, s.Easy);
  // Opened once the server has answered with its headers, as an opened URL is on Windows.
  while (!s.Done && !s.Responded) s.Pump();
}

HttpGet::~HttpGet() {
  State& s = *Request;
  if (s.Multi && s.Easy) curl_multi_remove_handle(s.Multi, s.Easy);
  if (s.Easy) curl_easy_cleanup(s.Easy);
  if (s.Multi) curl_multi_cleanup(s.Multi);
  curl_slist_free_all(s.Sent);
}

bool HttpGet::IsOpen() const { return Request->Responded; }

// Like WinINet's read: waits until count bytes have come or the body has ended.
uint32_t HttpGet::Read(void* buffer, uint32_t count) {
  State& s = *Request;
  if (!s.Responded) return 0;
  auto* out = static_cast<char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    if (s.Taken == s.Pending.size()) {
      // One pump can bring all that the socket holds, megabytes on a fast line, and a read that
      // then waits on a silent server would keep the room: let a large one go, keep a small one.
      if (s.Pending.capacity() > kKeptRoom)
        std::string().swap(s.Pending);
      else
        s.Pending.clear();
      s.Taken = 0;
      if (s.Done) break;
      s.Pump();
      continue;
    }
    const size_t n = std::min<size_t>(count - done, s.Pending.size() - s.Taken);
    std::memcpy(out + done, s.Pending.data() + s.Taken, n);
    s.Taken += n;
    done += static_cast<uint32_t>(n);
  }
  return done;
}

int HttpGet::Status() const {
  long code = 0;
  if (Request->Responded) curl_easy_getinfo(Request->Easy, CURLINFO_RESPONSE_CODE, &code);
  return static_cast<int>(code);
}

std::string HttpGet::StatusText() const { return Request->Reason; }

std::string HttpGet::Header(const std::string& name) const {
  State& s = *Request;
  while (s.Responded && !s.HeadersEnded && !s.Done) s.Pump();
  std::string value;
  for (const std::string& line : s.Headers) {
    const size_t colon = line.find(':');
    if (colon != name.size() || strncasecmp(line.c_str(), name.c_str(), colon) != 0) continue;
    const size_t start = line.find_first_not_of(" \t", colon + 1);
    const size_t end = line.find_last_not_of(" \t");
    if (!value.empty()) value += ", ";
    if (start != std::string::npos) value += line.substr(start, end + 1 - start);
  }
  return value;
}

std::string HttpGet::Failure() const {
  const State& s = *Request;
  if (!s.Easy) return "libcurl cannot be started";
  if (s.Result == CURLE_OK) return "";
  // The system's reason ("Connection refused") says more than libcurl's "Couldn't connect".
  long systemError = 0;
  curl_easy_getinfo(s.Easy, CURLINFO_OS_ERRNO, &systemError);
  if (s.Result == CURLE_COULDNT_CONNECT && systemError != 0)
    return std::strerror(static_cast<int>(systemError));
  return s.Error[0] ? s.Error : curl_easy_strerror(s.Result);
}

}  // namespace platform
