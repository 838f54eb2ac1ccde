#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/md5.h"
#include "platform/system.h"
#include "util/Exceptions.h"
#include "util/Stream.h"

// Raised for a delta that is damaged, cut, or does not fit its base.
class EDeltaError : public Exception {
  using Exception::Exception;
};

// Called with the bytes of output written so far and the size of the whole output.
using TDeltaProgress = std::function<void(int64_t done, int64_t total)>;

// Writes to target the file that the delta at deltaPath makes of the file at basePath, both read
// through system. Returns the MD5 of what it wrote.
TMD5Digest ApplyDelta(platform::ISystem& system, const std::string& deltaPath,
                      const std::string& basePath, TStream& target, const TDeltaProgress& progress);
// The same on streams.
TMD5Digest ApplyDelta(TStream& delta, TStream& base, TStream& target,
                      const TDeltaProgress& progress);
