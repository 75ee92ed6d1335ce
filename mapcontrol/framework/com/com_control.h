/*
 * Declares a reference-counted object that answers the automation, embedding, view and persistence
 * interfaces for one inner control, and ControlClass, the record that tells it which control it
 * is. CreateControlObject builds the inner control from that record and hands it over. Activation
 * goes in a fixed order: in-place site, frame, window, then UI active; deactivation takes these
 * back from the UI end and tells the site last. Activation, painting, invalidation and mouse
 * handling share m_inPlaceSite and m_hwnd, which tell whether the control has a place and a
 * window.
 */
#pragma once
// CComControl: the COM object of an ActiveX control. It wraps one
// COleControl, whose logic it leaves alone, and is that control's site: it
// turns the control's requests into container calls and the container's
// calls (automation, embedding, painting, persistence, window messages)
// into the control's operations. Each group of interfaces has its own file.

#include <objsafe.h>
#include <ocidl.h>
#include <olectl.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include "base/malloc_allocated.h"
#include "mapcontrol/framework/ole_control.h"

#include "mapcontrol/framework/com/com_ptr.h"
#include "mapcontrol/framework/com/com_support.h"

namespace orvane::com {

// What the module tells about one control class.
struct ControlClass {
  // Serves as the answer to GetClassID, as the key of the class's type information, and as the key
  // for the registered type name.
  const Guid* clsid;
  // Together with the two version numbers, this finds the registered type library. If that fails,
  // the library is loaded from the module itself.
  const Guid* libid;
  WORD versionMajor;
  WORD versionMinor;
  // Handed out unchanged by GetMiscStatus, whatever aspect is asked for.
  DWORD miscStatus;
  // String resource used in three places: the user type name, the caption of the property dialog
  // and the source of automation exceptions.
  UINT userTypeNameId;
  // A view only; the array behind it must outlive the objects of the class. When it is empty,
  // GetPages reports no pages and the properties verb succeeds without a dialog.
  std::span<const Guid> propertyPages;
  // Makes the inner control. A null result is reported to the caller as E_OUTOFMEMORY.
  std::unique_ptr<COleControl> (*create)();
};

// Creates a control object of `cls` and asks it for `riid`.
HRESULT CreateControlObject(const ControlClass& cls, IUnknown* outer, REFIID riid, void** ppv) noexcept;

class CComControl : public IDispatch,
                    public IProvideClassInfo2,
                    public IConnectionPointContainer,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IOleInPlaceActiveObject,
                    public IOleControl,
                    public IViewObject2,
                    public IPersistStreamInit,
                    public IPersistStorage,
                    public IPersistPropertyBag,
                    public ISpecifyPropertyPages,
                    public IPointerInactive,
                    public IObjectSafety,
                    public base::MallocAllocated,
                    private ControlSite {
 public:
  // Takes ownership of `control` but keeps only a reference to `cls`, which must therefore outlive
  // the object.
  CComControl(const ControlClass& cls, std::unique_ptr<COleControl> control);
  // Not copyable: the inner control keeps this object's address as its site, and the window keeps
  // it as its user data.
  CComControl(const CComControl&) = delete;
  CComControl& operator=(const CComControl&) = delete;

  // The reference is good only while this object lives, since the destructor deletes the control.
  COleControl& control() { return *m_control; }

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
  STDMETHODIMP_(ULONG) AddRef() noexcept override;
  // The last release deletes the object, so a caller must not touch it afterwards unless it holds
  // another reference.
  STDMETHODIMP_(ULONG) Release() noexcept override;

  // IDispatch
  STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override;
  // Index 0 is the only one, and yields the type information of the control's dispatch interface.
  STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept override;
  // Only the first name is looked up. When more are passed, the first identifier is still filled
  // in, the others stay DISPID_UNKNOWN, and the answer is DISP_E_UNKNOWNNAME.
  STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                             DISPID* ids) noexcept override;
  // Arguments arrive last first: of three, rgvarg[2] is the first parameter, and a failure there
  // reports 2 in `argError`. Each is converted before the member runs, and variants passed by
  // reference are written back only after the call succeeds.
  STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                      VARIANT* result, EXCEPINFO* excep, UINT* argError) noexcept override;

  // IProvideClassInfo2
  STDMETHODIMP GetClassInfo(ITypeInfo** info) noexcept override;
  // Answers only for the default source interface, with the control's event interface; another
  // kind gets GUID_NULL and E_INVALIDARG.
  STDMETHODIMP GetGUID(DWORD kind, GUID* guid) noexcept override;

  // IConnectionPointContainer
  STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** out) noexcept override;
  STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** out) noexcept override;

  // IOleObject
  STDMETHODIMP SetClientSite(IOleClientSite* site) noexcept override;
  STDMETHODIMP GetClientSite(IOleClientSite** site) noexcept override;
  STDMETHODIMP SetHostNames(LPCOLESTR app, LPCOLESTR obj) noexcept override;
  STDMETHODIMP Close(DWORD saveOption) noexcept override;
  STDMETHODIMP SetMoniker(DWORD which, IMoniker* moniker) noexcept override;
  STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) noexcept override;
  STDMETHODIMP InitFromData(IDataObject* data, BOOL creation, DWORD reserved) noexcept override;
  STDMETHODIMP GetClipboardData(DWORD reserved, IDataObject** data) noexcept override;
  STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite* activeSite, LONG index,
                      HWND parent, LPCRECT posRect) noexcept override;
  STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) noexcept override;
  STDMETHODIMP Update() noexcept override;
  STDMETHODIMP IsUpToDate() noexcept override;
  STDMETHODIMP GetUserClassID(CLSID* clsid) noexcept override;
  STDMETHODIMP GetUserType(DWORD form, LPOLESTR* type) noexcept override;
  STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) noexcept override;
  STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) noexcept override;
  STDMETHODIMP Advise(IAdviseSink* sink, DWORD* cookie) noexcept override;
  STDMETHODIMP Unadvise(DWORD cookie) noexcept override;
  STDMETHODIMP EnumAdvise(IEnumSTATDATA** advise) noexcept override;
  STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) noexcept override;
  STDMETHODIMP SetColorScheme(LOGPALETTE* palette) noexcept override;

  // IOleWindow (of IOleInPlaceObject and IOleInPlaceActiveObject)
  STDMETHODIMP GetWindow(HWND* hwnd) noexcept override;
  STDMETHODIMP ContextSensitiveHelp(BOOL enter) noexcept override;

  // IOleInPlaceObject
  STDMETHODIMP InPlaceDeactivate() noexcept override;
  STDMETHODIMP UIDeactivate() noexcept override;
  STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT clip) noexcept override;
  STDMETHODIMP ReactivateAndUndo() noexcept override;

  // IOleInPlaceActiveObject
  STDMETHODIMP TranslateAccelerator(LPMSG msg) noexcept override;
  STDMETHODIMP OnFrameWindowActivate(BOOL activate) noexcept override;
  STDMETHODIMP OnDocWindowActivate(BOOL activate) noexcept override;
  STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) noexcept override;
  STDMETHODIMP EnableModeless(BOOL enable) noexcept override;

  // IOleControl
  STDMETHODIMP GetControlInfo(CONTROLINFO* info) noexcept override;
  STDMETHODIMP OnMnemonic(MSG* msg) noexcept override;
  STDMETHODIMP OnAmbientPropertyChange(DISPID id) noexcept override;
  STDMETHODIMP FreezeEvents(BOOL freeze) noexcept override;

  // IViewObject2
  STDMETHODIMP Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                    HDC targetDc, HDC drawDc, LPCRECTL bounds, LPCRECTL windowBounds,
                    BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR), ULONG_PTR contArg) noexcept override;
  STDMETHODIMP GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target,
                           HDC targetDc, LOGPALETTE** colors) noexcept override;
  STDMETHODIMP Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) noexcept override;
  STDMETHODIMP Unfreeze(DWORD freeze) noexcept override;
  STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) noexcept override;
  STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) noexcept override;
  STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) noexcept override;

  // IPersist (of the three persistence interfaces)
  STDMETHODIMP GetClassID(CLSID* clsid) noexcept override;

  // IPersistStreamInit
  STDMETHODIMP IsDirty() noexcept override;
  STDMETHODIMP Load(LPSTREAM stream) noexcept override;
  STDMETHODIMP Save(LPSTREAM stream, BOOL clearDirty) noexcept override;
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) noexcept override;
  STDMETHODIMP InitNew() noexcept override;

  // IPersistStorage
  STDMETHODIMP InitNew(IStorage* storage) noexcept override;
  STDMETHODIMP Load(IStorage* storage) noexcept override;
  STDMETHODIMP Save(IStorage* storage, BOOL sameAsLoad) noexcept override;
  STDMETHODIMP SaveCompleted(IStorage* storage) noexcept override;
  STDMETHODIMP HandsOffStorage() noexcept override;

  // IPersistPropertyBag
  STDMETHODIMP Load(IPropertyBag* bag, IErrorLog* log) noexcept override;
  STDMETHODIMP Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) noexcept override;

  // ISpecifyPropertyPages
  STDMETHODIMP GetPages(CAUUID* pages) noexcept override;

  // IPointerInactive
  STDMETHODIMP GetActivationPolicy(DWORD* policy) noexcept override;
  STDMETHODIMP OnInactiveMouseMove(LPCRECT bounds, LONG x, LONG y, DWORD keyState) noexcept override;
  STDMETHODIMP OnInactiveSetCursor(LPCRECT bounds, LONG x, LONG y, DWORD message,
                                   BOOL setAlways) noexcept override;

  // IObjectSafety
  STDMETHODIMP GetInterfaceSafetyOptions(REFIID riid, DWORD* supported, DWORD* enabled) noexcept override;
  STDMETHODIMP SetInterfaceSafetyOptions(REFIID riid, DWORD mask, DWORD enabled) noexcept override;

  // The control's window procedure.
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // Needs every window of the class to be gone, since the system refuses to unregister a class
  // that is still in use.
  static void UnregisterWindowClass();

 private:
  // Only declared here, so code that creates or deletes m_events must see the full definition.
  // This is why the constructor and destructor are defined out of line.
  class CConnectionPoint;
  friend class CConnectionPoint;

  // Private, so that outside code can end the object's life only through Release.
  ~CComControl() override;

  // ControlSite
  void InvalidateControl(bool erase) override;
  // Empty while the control has no window; callers must allow for that.
  std::optional<Rect> GetClientRect() const override;
  Rect GetPositionRect() const override;
  void FireEvent(orvane::DISPID dispid, std::span<const Variant> args) override;
  void DefaultMouseMessage(std::uint32_t message, std::uint32_t keyFlags, Point point) override;

  // Loads the type library on first use and keeps it, so `lcid` matters only for the call that
  // loads it.
  HRESULT LoadTypeInfo(const GUID& guid, LCID lcid, ITypeInfo** info);
  // Uses `activeSite` if given, otherwise the stored client site. When already in place it only
  // shows the window and, if asked, makes the control UI active.
  HRESULT InPlaceActivate(IOleClientSite* activeSite, bool uiActivate);
  HRESULT UIActivate();
  HRESULT ShowProperties(HWND parent);
  // Takes the window handle as a parameter because messages already arrive during CreateWindowExW,
  // before m_hwnd is set.
  LRESULT OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(HWND hwnd);
  HRESULT ExchangeStream(IStream* stream, bool loading);
  HRESULT ExchangeBag(IPropertyBag* bag, bool loading);

  const ControlClass& m_class;
  // Starts at 1, the reference of whoever creates the object. Atomic, so AddRef and Release may
  // come from different threads.
  std::atomic<ULONG> m_refs{1};
  std::unique_ptr<COleControl> m_control;

  // Events.
  std::unique_ptr<CConnectionPoint> m_events;
  // A depth and not a flag, since freezes may nest. It never falls below 0.
  int m_freezeEvents = 0;

  // Embedding.
  ComPtr<IOleClientSite> m_clientSite;
  // Set exactly while the control counts as in place; InPlaceDeactivate does nothing once it is
  // null.
  ComPtr<IOleInPlaceSite> m_inPlaceSite;
  // This and m_uiWindow are obtained when activating and released when deactivating. Either may be
  // null, so each use checks first.
  ComPtr<IOleInPlaceFrame> m_frame;
  ComPtr<IOleInPlaceUIWindow> m_uiWindow;
  // Created by the first Advise; while it is null there are no connections.
  ComPtr<IOleAdviseHolder> m_oleAdvise;
  ComPtr<IAdviseSink> m_viewSink;
  DWORD m_viewAspects = 0;
  DWORD m_viewFlags = 0;
  // Null until activation has created the window, and again after deactivation or after the
  // container has destroyed it.
  HWND m_hwnd = nullptr;
  // Changed before the container is told, so a call that comes back in sees the new state.
  bool m_uiActive = false;
  RECT m_posRect{0, 0, 0, 0};

  // Safety options the container enabled, per interface of the safety table.
  DWORD m_safetyOptions[4] = {};
  // Starts at the default size and is replaced by SetExtent. It gives the control's size only
  // while it is not in place.
  SIZEL m_extent;  // HIMETRIC
  ComPtr<ITypeLib> m_typeLib;
};

}  // namespace orvane::com
