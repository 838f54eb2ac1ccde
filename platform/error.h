#pragma once

#include <exception>
#include <string>
#include <utility>

// Failures travel as exceptions that carry a message text. The base and the system's failures
// live here, below everything else, so that the platform raises the same types its callers catch.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

// A file or folder that cannot be opened, read, written or made current.
class EInOutError : public Exception {
  using Exception::Exception;
};

// The system refused to write a file for lack of rights.
class EAccessDenied : public EInOutError {
  using EInOutError::EInOutError;
};

namespace platform {

// The system's text for the error that the calling thread's last failed OS call left.
std::string LastErrorMessage();
// Raises the last failed OS call's error as "<what> "<path>": <reason>".
[[noreturn]] void RaiseLastError(const std::string& what, const std::string& path);
// As above, with whether access was denied told by the caller (a system of the tests' own).
[[noreturn]] void RaiseLastError(const std::string& what, const std::string& path, bool denied);

}  // namespace platform
