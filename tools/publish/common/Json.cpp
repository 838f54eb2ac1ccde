#include "tools/publish/common/Json.h"

// The value's text on one line, in UTF-8. A byte that is no part of valid UTF-8 (a name from a
// folder that is not) becomes U+FFFD, so that every parser takes the text.
std::string JsonText(const JsonValue& value) {
  return value.dump(-1, ' ', false, JsonValue::error_handler_t::replace);
}
