/*
 * Serves an HTTP response body through the stream interface, counting the bytes handed out so that
 * Seek can tell where the reader stands.
 */
#include "tools/publish/HttpStream.h"

#include "util/Exceptions.h"

THttpStream::THttpStream(const std::string& url) : Request(url) {
  if (!Request.IsOpen()) throw EInOutError("Cannot fetch " + url);
}

int32_t THttpStream::Read(void* Buffer, int32_t Count) {
  const auto got = static_cast<int32_t>(Request.Read(Buffer, static_cast<uint32_t>(Count)));
  Position += got;
  return got;
}

int32_t THttpStream::Write(const void*, int32_t) {
  throw EStreamError("An HTTP body cannot be written");
}

int64_t THttpStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // After 4096 bytes read, only offset 0 from the current place or 4096 from the beginning passes.
  const bool stay =
      (Origin == soCurrent && Offset == 0) || (Origin == soBeginning && Offset == Position);
  if (!stay) throw EStreamError("An HTTP body is read from start to end");
  return Position;
}
