#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "util/Stream.h"

// Reads the one bzip2 stream that package holds from its current position to its end, handing
// the contents to take piece by piece. Raises EBZip2Error when the package is damaged, holds
// anything after the stream, or ends before the stream does.
void Unpack(TStream& package, const std::function<void(const char* data, size_t size)>& take);
// What EBZip2Error's message says of a package, in words; url: the package came over HTTP.
std::string DamageText(const std::string& message, bool url);
