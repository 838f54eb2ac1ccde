# What the launcher trusts, as the build is given it: the public key that must sign its update lists
# and the lowest revision it accepts. Included by ui/; its test runs it with cmake -P.
cmake_policy(SET CMP0054 NEW)
set(unsigned_help "A launcher without a key installs and starts whatever anyone between the player \
and the update server hands it. Give the second line of your minisign .pub file: \
-DGLINTPOST_LIST_KEY=RW...; only for a server that publishes no signatures, \
-DGLINTPOST_ALLOW_UNSIGNED=ON builds a launcher that takes unsigned lists.")
if("${GLINTPOST_LIST_KEY}" STREQUAL "")
  if(NOT GLINTPOST_ALLOW_UNSIGNED)
    message(FATAL_ERROR "GLINTPOST_LIST_KEY is empty. ${unsigned_help}")
  endif()
else()
  string(LENGTH "${GLINTPOST_LIST_KEY}" key_length)
  if(NOT GLINTPOST_LIST_KEY MATCHES "^RW[A-Za-z0-9+/]+$" OR NOT key_length EQUAL 56)
    message(FATAL_ERROR
      "GLINTPOST_LIST_KEY is no minisign public key (the second line of the .pub file)")
  endif()
endif()
# A revision is a signed 32-bit number, written without leading zeros (C++ would read them as octal).
string(LENGTH "${GLINTPOST_MIN_REVISION}" floor_length)
if(NOT GLINTPOST_MIN_REVISION MATCHES "^(0|[1-9][0-9]*)$" OR floor_length GREATER 10 OR
   GLINTPOST_MIN_REVISION GREATER 2147483647)
  message(FATAL_ERROR
    "GLINTPOST_MIN_REVISION \"${GLINTPOST_MIN_REVISION}\" is no revision (0 to 2147483647)")
endif()
