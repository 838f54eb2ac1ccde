#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// One HTTP GET, its body read in pieces. The client names itself "Tarnwick", sends the headers it
// is given and no others, and does not look at the status: an error page is a body like any other.
// http:// and https:// URLs; a certificate is checked against the system's trusted ones (on Linux,
// the file that CURL_CA_BUNDLE names instead, when it is set, as for the curl program).
class HttpGet {
 public:
  // Opens the URL, sending the header lines given ("Range: bytes=100-"); IsOpen() is false when
  // it cannot be opened (no connection, unknown host, refused). An open URL's cached copy, if any,
  // is dropped.
  explicit HttpGet(const std::string& url, const std::vector<std::string>& headers = {});
  ~HttpGet();
  HttpGet(const HttpGet&) = delete;
  HttpGet& operator=(const HttpGet&) = delete;

  bool IsOpen() const;
  // Up to count bytes of the body; 0 at its end, also when the transfer broke off or the server
  // sent nothing for 30 s.
  uint32_t Read(void* buffer, uint32_t count);

  // The response's status code (200, 404, ...); 0 when the URL could not be opened.
  int Status() const;
  // The reason phrase the server sent with the status ("Not Found"); may be empty.
  std::string StatusText() const;
  // The value of the response's header of that name (in any letter case), its occurrences joined
  // by ", "; empty when it has none.
  std::string Header(const std::string& name) const;
  // Why the URL could not be opened or the body broke off before its end ("Connection refused",
  // "SSL certificate problem: ..."); empty when neither has happened so far.
  std::string Failure() const;

 private:
  struct State;
  std::unique_ptr<State> Request;
};

}  // namespace platform
