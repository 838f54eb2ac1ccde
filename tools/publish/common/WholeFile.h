/*
 * Reads files whole, either in pieces handed to a callback or as one size-limited string, and
 * computes and recognises MD5 digests.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "engine/md5.h"

void ReadWhole(const std::string& source,
               const std::function<void(const char* data, size_t size)>& take);
TMD5Digest ReadFileDigest(const std::string& path);
std::string BytesDigestHex(const std::string& bytes);
bool IsDigestHex(const std::string& text);
std::string ReadSmallFile(const std::string& path, const std::string& what, size_t limit = 65536);
