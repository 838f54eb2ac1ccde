#include "ui/WebBrowser.h"

#include <exdisp.h>
#include <exdispid.h>
#include <ocidl.h>
#include <ole2.h>
#include <shellapi.h>

#include "ui/Forms.h"
#include "util/Exceptions.h"
#include "util/NewsNavigation.h"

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

void OpenInDefaultBrowser(const std::string& url) {
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// An event's argument by its place in the event's declaration (DISPPARAMS hold them backwards);
// none when the event came with fewer.
VARIANT* Argument(DISPPARAMS* params, UINT place) {
  if (!params || place >= params->cArgs) return nullptr;
  return &params->rgvarg[params->cArgs - 1 - place];
}

// A URL argument (a string, or a reference to a variant holding one) in UTF-8; empty if none.
std::string Url(const VARIANT* argument) {
  if (argument && V_VT(argument) == (VT_BYREF | VT_VARIANT)) argument = V_VARIANTREF(argument);
  if (!argument || V_VT(argument) != VT_BSTR || !V_BSTR(argument)) return "";
  const BSTR text = V_BSTR(argument);
  const int length = static_cast<int>(SysStringLen(text));
  std::string url(static_cast<size_t>(
                      WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr)),
                  '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, url.data(), static_cast<int>(url.size()), nullptr,
                      nullptr);
  return url;
}

// The frame an event names (the control itself for its top frame), or none.
IDispatch* Frame(const VARIANT* argument) {
  return argument && V_VT(argument) == VT_DISPATCH ? V_DISPATCH(argument) : nullptr;
}

// Whether two interface pointers lead to the same object.
bool SameObject(IUnknown* one, IUnknown* other) {
  if (!one || !other) return false;
  IUnknown* first = nullptr;
  IUnknown* second = nullptr;
  one->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first));
  other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second));
  const bool same = first && first == second;
  if (first) first->Release();
  if (second) second->Release();
  return same;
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
  // The page is plain HTTP and unsigned: a navigation that leaves its server, whether a link, a
  // script or a new window, is cancelled, and an http or https one goes to the default browser.
  STDMETHODIMP Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                      UINT*) override {
    switch (member) {
      case DISPID_BEFORENAVIGATE2:  // (frame, URL, flags, target, post data, headers, cancel)
        return BeforeNavigate(Frame(Argument(params, 0)), Url(Argument(params, 1)),
                              Argument(params, 6));
      case DISPID_NEWWINDOW3:  // (new window, cancel, flags, referring URL, URL)
        return NewWindow(Url(Argument(params, 4)), Argument(params, 1));
      case DISPID_NAVIGATECOMPLETE2:  // (frame, URL)
        return Arrived(Frame(Argument(params, 0)), Url(Argument(params, 1)));
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

  void Detach() { Window = nullptr; }

 private:
  // A navigation of frame to url goes ahead only when it stays on the news server; else it is
  // cancelled and, when it is http or https and of the top frame, handed to the default browser.
  HRESULT BeforeNavigate(IDispatch* frame, const std::string& url, VARIANT* cancel) {
    if (!cancel || V_VT(cancel) != (VT_BYREF | VT_BOOL)) return E_INVALIDARG;
    const NewsNavigation where = RouteNewsNavigation(url, Owner.Home);
    if (where == NewsNavigation::Show || where == NewsNavigation::Blank) return S_OK;
    *V_BOOLREF(cancel) = VARIANT_TRUE;
    if (where == NewsNavigation::OpenInBrowser && SameObject(frame, Owner.Browser))
      OpenOutside(url);
    return S_OK;
  }

  // No new window is made: a page of any server (the news server's too) goes to the default
  // browser instead.
  HRESULT NewWindow(const std::string& url, VARIANT* cancel) {
    if (!cancel || V_VT(cancel) != (VT_BYREF | VT_BOOL)) return E_INVALIDARG;
    *V_BOOLREF(cancel) = VARIANT_TRUE;
    const NewsNavigation where = RouteNewsNavigation(url, Owner.Home);
    if (where == NewsNavigation::Show || where == NewsNavigation::OpenInBrowser) OpenOutside(url);
    return S_OK;
  }

  // A page arrived in frame: a page of the news server reveals the view; any other (a redirect
  // that left the server) is replaced by the empty page at once and, in the top frame, handed to
  // the default browser when it is http or https.
  HRESULT Arrived(IDispatch* frame, const std::string& url) {
    const NewsNavigation where = RouteNewsNavigation(url, Owner.Home);
    if (where == NewsNavigation::Show) {
      if (Owner.OnNavigateComplete2) Guarded([this] { Owner.OnNavigateComplete2(&Owner); });
      return S_OK;
    }
    if (where == NewsNavigation::Blank) return S_OK;
    IWebBrowser2* page = nullptr;
    if (frame &&
        SUCCEEDED(frame->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(&page)))) {
      page->Stop();
      BSTR blank = SysAllocString(L"about:blank");
      VARIANT empty;
      VariantInit(&empty);
      page->Navigate(blank, &empty, &empty, &empty, &empty);
      SysFreeString(blank);
      page->Release();
    }
    if (where == NewsNavigation::OpenInBrowser && SameObject(frame, Owner.Browser))
      OpenOutside(url);
    return S_OK;
  }

  void OpenOutside(const std::string& url) {
    if (Owner.OpenInBrowser) Guarded([&] { Owner.OpenInBrowser(url); });
  }

  HWND Window;
  TWebBrowser& Owner;
  ULONG References = 1;
};
#pragma GCC diagnostic pop

TWebBrowser::TWebBrowser(TForm& owner, const TControl& parent, int left, int top, int width,
                         int height)
    : TControl(owner, left, top, width, height, parent.Handle()) {
  CreateHandle(ControlClass("TWebBrowser"), WS_VISIBLE | WS_CLIPCHILDREN);
  OpenInBrowser = OpenInDefaultBrowser;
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
  Home = url;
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
IDispatch* TWebBrowser::Control() const { return Browser; }
