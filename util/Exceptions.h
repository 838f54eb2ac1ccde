#pragma once

#include "platform/error.h"

// The failures above the system's own (Exception, EInOutError and EAccessDenied come with it).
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
