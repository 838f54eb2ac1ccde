#include "tools/publish/common/DeltaCheck.h"

#include "engine/DeltaPatch.h"
#include "platform/interrupt.h"
#include "platform/system.h"
#include "util/Exceptions.h"

namespace {

// Takes what a delta makes and keeps only its count.
class TDiscardStream : public TStream {
 public:
  int32_t Read(void*, int32_t) override { throw EReadError("Nothing can be read back here"); }
  int32_t Write(const void*, int32_t Count) override {
    Position += Count;
    return Count;
  }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    if (Origin == soBeginning) Position = Offset;
    if (Origin == soCurrent) Position += Offset;
    return Position;
  }

 private:
  int64_t Position = 0;
};

}  // namespace

// Whether the delta file at delta makes, of the file at base, the contents with the digest newMd5
// (32 lowercase hex digits); when it does not, why says what it makes or what is wrong with it.
// Raises EInOutError when a file cannot be read, and when the tool is interrupted meanwhile.
bool DeltaMakes(const std::string& delta, const std::string& base, const std::string& newMd5,
                std::string& why) {
  TDiscardStream made;
  try {
    const TMD5Digest digest =
        ApplyDelta(platform::RealSystem(), delta, base, made, [](int64_t, int64_t) {
          if (platform::Interrupted()) throw EInOutError("interrupted, nothing published");
        });
    if (DigestToHex(digest) == newMd5) return true;
    why = "applied to its base it makes contents of MD5 " + DigestToHex(digest);
  } catch (const EDeltaError& e) {
    why = e.Message;
  }
  return false;
}
