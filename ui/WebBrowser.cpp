#include "ui/WebBrowser.h"

#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>
#include <ole2.h>

#include "ui/Forms.h"
#include "util/Exceptions.h"

namespace {

// Pages render in the engine's current standards mode, not the compatibility mode that a
// program hosting the control gets unless it asks.
void AskForStandardsMode() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string file(path, length);
  const std::string name = file.substr(file.find_last_of('\\') + 1);
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER,
                      "Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\"
                      "FEATURE_BROWSER_EMULATION",
                      0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const DWORD mode = 11001;
  RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&mode),
                 sizeof mode);
  RegCloseKey(key);
}

}  // namespace

// COM interfaces have no virtual destructor: a COM object deletes itself in Release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The container side of the control: its client site, in-place site and frame, and the sink of
// its events.
class TWebBrowser::Site final : public IOleClientSite,
                                public IOleInPlaceSite,
                                public IOleInPlaceFrame,
                                public IDispatch {
 public:
  Site(HWND window, TWebBrowser& owner) : Window(window), Owner(owner) {}

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
      *object = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
      *object = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame)
      *object = static_cast<IOleInPlaceFrame*>(this);
    else if (iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
      *object = static_cast<IDispatch*>(this);
    else
      return *object = nullptr, E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++References; }
  STDMETHODIMP_(ULONG) Release() override {
    const ULONG left = --References;
    if (left == 0) delete this;
    return left;
  }

  // IOleClientSite
  STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
  STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHODIMP GetContainer(IOleContainer** container) override {
    *container = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP ShowObject() override { return S_OK; }
  STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
  STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

  // IOleWindow, for both the in-place site and the frame
  STDMETHODIMP GetWindow(HWND* window) override {
    *window = Window;
    return S_OK;
  }
  STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // IOleInPlaceSite
  STDMETHODIMP CanInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnInPlaceActivate() override { return S_OK; }
  STDMETHODIMP OnUIActivate() override { return S_OK; }
  STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) override {
    *frame = this;
    AddRef();
    *document = nullptr;
    GetClientRect(Window, position);
    GetClientRect(Window, clip);
    info->fMDIApp = FALSE;
    info->hwndFrame = Window;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
  }
  STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
  STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
  STDMETHODIMP OnInPlaceDeactivate() override { return S_OK; }
  STDMETHODIMP DiscardUndoState() override { return E_NOTIMPL; }
  STDMETHODIMP DeactivateAndUndo() override { return E_NOTIMPL; }
  STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

  // IOleInPlaceUIWindow and IOleInPlaceFrame
  STDMETHODIMP GetBorder(LPRECT) override { return E_NOTIMPL; }
  STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  STDMETHODIMP InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) override { return E_NOTIMPL; }
  STDMETHODIMP SetMenu(HMENU, HOLEMENU, HWND) override { return S_OK; }
  STDMETHODIMP RemoveMenus(HMENU) override { return E_NOTIMPL; }
  STDMETHODIMP SetStatusText(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
  STDMETHODIMP TranslateAccelerator(LPMSG, WORD) override { return S_FALSE; }

  // IDispatch: the control's events; ambient properties are left to their defaults.
  STDMETHODIMP GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    if (member != DISPID_NAVIGATECOMPLETE2) return DISP_E_MEMBERNOTFOUND;
    if (Owner.OnNavigateComplete2) Guarded([this] { Owner.OnNavigateComplete2(&Owner); });
    return S_OK;
  }

  void Detach() { Window = nullptr; }

 private:
  HWND Window;
  TWebBrowser& Owner;
  ULONG References = 1;
};
#pragma GCC diagnostic pop

TWebBrowser::TWebBrowser(TForm& owner, const TControl& parent, int left, int top, int width,
                         int height)
    : TControl(owner, left, top, width, height, parent.Handle()) {
  CreateHandle(ControlClass("TWebBrowser"), WS_VISIBLE | WS_CLIPCHILDREN);
  AskForStandardsMode();
  Host = new Site(Wnd, *this);
}

void TWebBrowser::Embed() {
  if (Object) return;
  if (FAILED(CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                              reinterpret_cast<void**>(&Object))))
    return;  // no browser here: the news area keeps showing the background
  Object->SetClientSite(Host);
  RECT area;
  GetClientRect(Wnd, &area);
  Object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, Host, 0, Wnd, &area);
  Object->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&Browser));
  IConnectionPointContainer* points = nullptr;
  if (SUCCEEDED(Object->QueryInterface(IID_IConnectionPointContainer,
                                       reinterpret_cast<void**>(&points)))) {
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
      point->Advise(static_cast<IDispatch*>(Host), &Cookie);
      point->Release();
    }
    points->Release();
  }
}

TWebBrowser::~TWebBrowser() {
  if (Object) {
    IConnectionPointContainer* points = nullptr;
    if (Cookie && SUCCEEDED(Object->QueryInterface(IID_IConnectionPointContainer,
                                                   reinterpret_cast<void**>(&points)))) {
      IConnectionPoint* point = nullptr;
      if (SUCCEEDED(points->FindConnectionPoint(DIID_DWebBrowserEvents2, &point))) {
        point->Unadvise(Cookie);
        point->Release();
      }
      points->Release();
    }
    if (Browser) Browser->Release();
    Object->Close(OLECLOSE_NOSAVE);
    Object->SetClientSite(nullptr);
    Object->Release();
  }
  Host->Detach();
  static_cast<IOleClientSite*>(Host)->Release();
}

void TWebBrowser::Navigate(const std::string& url) {
  Embed();
  if (!Browser) return;
  const int length = MultiByteToWideChar(CP_ACP, 0, url.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, url.c_str(), -1, wide.data(), length);
  BSTR address = SysAllocString(wide.c_str());
  VARIANT empty;
  VariantInit(&empty);
  const HRESULT result = Browser->Navigate(address, &empty, &empty, &empty, &empty);
  SysFreeString(address);
  if (FAILED(result)) throw Exception("Navigation to " + url + " failed");
}

IDispatch* TWebBrowser::Events() const { return static_cast<IDispatch*>(Host); }
