/*
 * Fetches an HTTP body as a forward-only stream and turns failures into EFetchError. The
 * constructor checks the status, so a constructed stream has a 2xx answer; Read then advances the
 * position that Seek reports.
 */
#include "tools/publish/verify/HttpStream.h"

THttpStream::THttpStream(const std::string& url) : Url(url), Request(url) {
  if (!Request.IsOpen()) throw EFetchError(url, Request.Failure(), false);
  const int status = Request.Status();
  if (status < 200 || status > 299) {
    const std::string text = Request.StatusText();
    throw EFetchError(url, "HTTP " + std::to_string(status) + (text.empty() ? "" : " " + text),
                      true);
  }
}

int32_t THttpStream::Read(void* Buffer, int32_t Count) {
  const auto got = static_cast<int32_t>(Request.Read(Buffer, static_cast<uint32_t>(Count)));
  // No bytes can mean the end or a broken transfer: only the failure text tells them apart.
  if (got == 0 && Count > 0) {
    const std::string failure = Request.Failure();
    if (!failure.empty()) throw EFetchError(Url, failure, true);
  }
  Position += got;
  return got;
}

int32_t THttpStream::Write(const void*, int32_t) {
  throw EStreamError("An HTTP body cannot be written");
}

int64_t THttpStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const bool stay =
      (Origin == soCurrent && Offset == 0) || (Origin == soBeginning && Offset == Position);
  if (!stay) throw EStreamError("An HTTP body is read from start to end");
  return Position;
}
