#pragma once

#include <exception>
#include <map>
#include <string>
#include <thread>

#include "ui/Controls.h"

// A program's pictures: its PNG resources (of type "PNG", see assets/glintpost.rc), decoded by
// the system's imaging component into 24-bit bitmaps of exactly the stored pixels. They are
// decoded on a thread of their own from construction on, on a second core while the caller goes
// on making its windows. One thread takes the pictures.
class TArtwork {
 public:
  // The pictures of module, which stays loaded until they are taken: by default this program's.
  explicit TArtwork(HMODULE module = GetModuleHandleA(nullptr));
  ~TArtwork();  // waits for the decoding
  TArtwork(const TArtwork&) = delete;
  TArtwork& operator=(const TArtwork&) = delete;

  // Hands over the picture of that name once all are decoded; raises when decoding failed or
  // there is no such picture (any more).
  TBitmap Take(const char* name);

 private:
  void DecodeAll();

  HMODULE Module;
  std::map<std::string, TBitmap> Pictures;
  std::exception_ptr Failure;
  std::thread Decoding;
};
