#pragma once

#include <exception>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ui/Controls.h"

// A program's pictures: its PNG resources (of type "PNG", see assets/glintpost.rc), decoded by
// the system's imaging component into bitmaps of exactly the stored pixels, four bytes a pixel
// as on the screen. They are decoded on a thread of their own from construction on, on a second
// core while the caller goes on making its windows, with the outlines (see SkinRegion) of the
// pictures that are skins. One thread takes the pictures.
class TArtwork {
 public:
  // The pictures of module, which stays loaded until they are taken: by default this program's;
  // the outlines of those named in skins.
  explicit TArtwork(std::vector<std::string> skins = {},
                    HMODULE module = GetModuleHandleA(nullptr));
  ~TArtwork();  // waits for the decoding
  TArtwork(const TArtwork&) = delete;
  TArtwork& operator=(const TArtwork&) = delete;

  // Hands over the picture of that name once all are decoded; raises when decoding failed or
  // there is no such picture (any more).
  TBitmap Take(const char* name);
  // Likewise the outline of a picture named as a skin.
  TRegion TakeOutline(const char* name);

 private:
  void DecodeAll();
  void Decoded();  // waits for the decoding; raises when it failed

  HMODULE Module;
  const std::vector<std::string> Skins;
  std::map<std::string, TBitmap> Pictures;
  std::map<std::string, TRegion> Outlines;
  std::exception_ptr Failure;
  std::thread Decoding;
};
