#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/http.h"

namespace platform {

// libcurl pushes the body through a callback; Read pulls it, so the transfer is driven through
// the multi interface only as far as the next Read needs.
struct HttpGet::State {
  CURLM* Multi = nullptr;
  CURL* Easy = nullptr;
  std::string Pending;  // received, not yet read
  size_t Taken = 0;
  bool Responded = false;
  bool Done = false;

  static size_t OnBody(char* data, size_t size, size_t count, void* state) {
    auto* self = static_cast<State*>(state);
    self->Pending.append(data, size * count);
    return size * count;
  }

  static size_t OnHeader(char*, size_t size, size_t count, void* state) {
    static_cast<State*>(state)->Responded = true;
    return size * count;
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
        Done = true;
        break;
      }
      if (Pending.size() == before) curl_multi_poll(Multi, nullptr, 0, 1000, nullptr);
    }
  }
};

HttpGet::HttpGet(const std::string& url) : Request(std::make_unique<State>()) {
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return;
  State& s = *Request;
  s.Multi = curl_multi_init();
  s.Easy = curl_easy_init();
  curl_easy_setopt(s.Easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(s.Easy, CURLOPT_USERAGENT, "Tarnwick");
  curl_easy_setopt(s.Easy, CURLOPT_WRITEFUNCTION, &State::OnBody);
  curl_easy_setopt(s.Easy, CURLOPT_WRITEDATA, &s);
  curl_easy_setopt(s.Easy, CURLOPT_HEADERFUNCTION, &State::OnHeader);
  curl_easy_setopt(s.Easy, CURLOPT_HEADERDATA, &s);
  curl_easy_setopt(s.Easy, CURLOPT_NOSIGNAL, 1L);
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

}  // namespace platform
