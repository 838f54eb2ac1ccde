#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

using ViewVisitor = std::function<void(const uint8_t* data, size_t size)>;

// Maps the file at path read-only, opened for reading with others free to read and write it,
// and hands visit its contents in successive views of at most viewBytes bytes (a multiple of
// 64 KiB), in order; a file of up to 4 MiB (and viewBytes) is read in one piece instead. Returns
// false when the file cannot be opened or a view cannot be mapped; an empty file or a folder cannot
// be mapped.
bool VisitMappedFile(const std::string& path, size_t viewBytes, const ViewVisitor& visit);

}  // namespace platform
