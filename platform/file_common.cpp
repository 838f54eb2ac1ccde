/*
 * Moves leave -1 in the source, so that just one File closes the handle.
 */
#include <utility>

#include "platform/file.h"

namespace platform {

File::File(File&& other) noexcept : Handle(std::exchange(other.Handle, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    Handle = std::exchange(other.Handle, -1);
  }
  return *this;
}

}  // namespace platform
