#pragma once

#include <cstdint>
#include <string>

// The installed revision in HKEY_CURRENT_USER\Software\<server>\Updater, value "Revision".
// Opening the server's key creates it when missing. A missing value reads as -1, text as the
// number it holds (-1 when it holds none); another type raises.
int32_t ReadRevision(const std::string& server);
// Stores value as text when "Revision" is text already, else as a 32-bit number.
void WriteRevision(const std::string& server, int32_t value);
