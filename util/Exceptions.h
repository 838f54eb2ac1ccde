#pragma once

#include <exception>
#include <string>
#include <utility>

// Failures travel as exceptions that carry a message text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : Message(std::move(message)) {}
  const char* what() const noexcept override { return Message.c_str(); }

  std::string Message;
};

// A file or folder that cannot be opened, read or made current.
class EInOutError : public Exception {
  using Exception::Exception;
};

class EStreamError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};

// A text that is not the number it should be.
class EConvertError : public Exception {
  using Exception::Exception;
};

// An index outside a string list.
class EStringListError : public Exception {
  using Exception::Exception;
};

// An operation that the object refuses in its present state, such as a negative gauge maximum.
class EInvalidOperation : public Exception {
  using Exception::Exception;
};
