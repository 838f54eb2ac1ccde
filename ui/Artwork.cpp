#include "ui/Artwork.h"

#include <wincodec.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "ui/Skin.h"
#include "util/Exceptions.h"

namespace {

struct TRelease {
  void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface>
using TComPtr = std::unique_ptr<Interface, TRelease>;

void Check(HRESULT result, const std::string& name, const char* step) {
  if (SUCCEEDED(result)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  throw Exception("Cannot decode the picture " + name + ": " + step + " failed (" + code + ")");
}

// This thread in the multithreaded apartment, for as long as the object lives.
class TComThread {
 public:
  TComThread() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Check(result, "artwork", "Starting COM");
  }
  ~TComThread() { CoUninitialize(); }
  TComThread(const TComThread&) = delete;
  TComThread& operator=(const TComThread&) = delete;
};

BOOL CALLBACK AddPictureName(HMODULE, LPCSTR, LPSTR name, LONG_PTR names) {
  if (!IS_INTRESOURCE(name)) reinterpret_cast<std::vector<std::string>*>(names)->push_back(name);
  return TRUE;
}

std::vector<std::string> PictureNames(HMODULE module) {
  std::vector<std::string> names;
  EnumResourceNamesA(module, "PNG", AddPictureName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

// The picture, and its outline when outline is set.
TBitmap Decode(IWICImagingFactory& factory, IClassFactory& pngDecoders, HMODULE module,
               const std::string& name, TRegion* outline) {
  HRSRC resource = FindResourceA(module, name.c_str(), "PNG");
  if (!resource) throw Exception("The program has no picture " + name);
  const DWORD size = SizeofResource(module, resource);
  auto* bytes = static_cast<BYTE*>(LockResource(LoadResource(module, resource)));

  IWICStream* stream = nullptr;
  Check(factory.CreateStream(&stream), name, "Creating a stream");
  const TComPtr<IWICStream> streamOwner(stream);
  Check(stream->InitializeFromMemory(bytes, size), name, "Reading the resource");
  IWICBitmapDecoder* decoder = nullptr;
  Check(pngDecoders.CreateInstance(nullptr, IID_IWICBitmapDecoder,
                                   reinterpret_cast<void**>(&decoder)),
        name, "Creating a PNG decoder");
  const TComPtr<IWICBitmapDecoder> decoderOwner(decoder);
  Check(decoder->Initialize(stream, WICDecodeMetadataCacheOnDemand), name, "Reading the PNG");
  IWICBitmapFrameDecode* frame = nullptr;
  Check(decoder->GetFrame(0, &frame), name, "Reading the frame");
  const TComPtr<IWICBitmapFrameDecode> frameOwner(frame);
  WICPixelFormatGUID format;
  Check(frame->GetPixelFormat(&format), name, "Reading the pixel format");
  if (format != GUID_WICPixelFormat24bppBGR)
    throw Exception("The picture " + name + " is not of 24-bit colour");
  UINT width = 0, height = 0;
  Check(frame->GetSize(&width, &height), name, "Reading the size");

  // Top row first, as WIC gives them; four bytes a pixel as on the screen, so that a picture is
  // painted by copying it as it is instead of converting it at every paint.
  BITMAPINFO info = Rgb24Info(static_cast<LONG>(width), -static_cast<LONG>(height));
  info.bmiHeader.biBitCount = 32;
  void* pixels = nullptr;
  TBitmap picture =
      TBitmap::Adopt(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0));
  if (picture.Empty()) throw Exception("No memory for the picture " + name);
  // Read as stored into the start of each row, then widened in place from the right, where no
  // pixel yet to be read is overwritten.
  auto* rows = static_cast<BYTE*>(pixels);
  const UINT stride = width * 4;
  Check(frame->CopyPixels(nullptr, stride, stride * height, rows), name, "Decoding the pixels");
  if (outline)
    outline->reset(SkinRegion(rows, static_cast<int32_t>(width), static_cast<int32_t>(height),
                              static_cast<int32_t>(stride)));
  for (UINT y = 0; y < height; ++y) {
    BYTE* row = rows + static_cast<size_t>(y) * stride;
    auto* out = reinterpret_cast<uint32_t*>(row);
    for (UINT x = width; x-- > 0;) {
      const BYTE* in = row + 3 * x;
      out[x] = in[0] | in[1] << 8 | in[2] << 16;
    }
  }
  return picture;
}

}  // namespace

TArtwork::TArtwork(std::vector<std::string> skins, HMODULE module)
    : Module(module), Skins(std::move(skins)), Decoding([this] { DecodeAll(); }) {}

TArtwork::~TArtwork() {
  if (Decoding.joinable()) Decoding.join();
}

void TArtwork::DecodeAll() {
  try {
    const TComThread com;
    IWICImagingFactory* factory = nullptr;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(&factory)),
          "artwork", "Creating the imaging factory");
    const TComPtr<IWICImagingFactory> factoryOwner(factory);
    // The decoders come from the PNG decoder's class object, looked up once: the factory's
    // CreateDecoder would go through every registered decoder for every picture, at a cost under
    // Wine of a few milliseconds each.
    IClassFactory* pngDecoders = nullptr;
    Check(CoGetClassObject(CLSID_WICPngDecoder, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                           reinterpret_cast<void**>(&pngDecoders)),
          "artwork", "Finding the PNG decoder");
    const TComPtr<IClassFactory> pngDecodersOwner(pngDecoders);
    for (const std::string& name : PictureNames(Module)) {
      const bool skin = std::find(Skins.begin(), Skins.end(), name) != Skins.end();
      Pictures.emplace(
          name, Decode(*factory, *pngDecoders, Module, name, skin ? &Outlines[name] : nullptr));
    }
  } catch (...) {
    Failure = std::current_exception();
  }
}

namespace {
template <typename Thing>
Thing TakeFrom(std::map<std::string, Thing>& things, const char* name, const char* what) {
  const auto thing = things.find(name);
  if (thing == things.end()) throw Exception(std::string("The program has no ") + what + name);
  Thing taken = std::move(thing->second);
  things.erase(thing);
  return taken;
}
}  // namespace

void TArtwork::Decoded() {
  if (Decoding.joinable()) Decoding.join();
  if (Failure) std::rethrow_exception(Failure);
}

TBitmap TArtwork::Take(const char* name) {
  Decoded();
  return TakeFrom(Pictures, name, "picture ");
}

TRegion TArtwork::TakeOutline(const char* name) {
  Decoded();
  return TakeFrom(Outlines, name, "outline of the picture ");
}
