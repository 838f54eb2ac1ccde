/*
 * Checks an index while it is still signed, so -1 raises instead of becoming a huge size_t.
 */
#include "util/StringList.h"

#include "util/Exceptions.h"

const std::string& TStringList::operator[](int index) const {
  if (index < 0 || index >= Count())
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  return Lines[static_cast<size_t>(index)];
}
