// Message-map entry macros (included by afxwin.h). Each entry keeps the
// handler as a pointer to member of CCmdTarget plus a signature code that
// CWnd::OnWndMsg uses to unpack WPARAM/LPARAM for the real handler type.
#pragma once

// Each code names the parameter list that pfn must be cast back to before the call, so an entry's
// code and handler type have to agree. For AfxSig_vwii, a WM_SIZE lParam of 0x00F00140 has to
// reach OnSize as cx 320 (0x0140) and cy 240 (0x00F0). The value 0 is kept for the entry that ends
// a map.
enum AfxSig {
  AfxSig_end = 0,
  AfxSig_vv,      // void ()
  AfxSig_vwii,    // void (UINT, int, int)
  AfxSig_vup,     // void (UINT_PTR)
  AfxSig_bD,      // BOOL (CDC*)
  AfxSig_vwp,     // void (UINT, CPoint)
  AfxSig_vW,      // void (CWnd*)
  AfxSig_lwl,     // LRESULT (WPARAM, LPARAM)
  AfxSig_vOWNER,  // void (int, LPDRAWITEMSTRUCT)
  AfxSigCmd_v,    // WM_COMMAND: void ()
};

// Same value as BN_CLICKED, so ON_COMMAND and ON_BN_CLICKED with one id build identical entries.
#define CN_COMMAND 0

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, CN_COMMAND, (WORD)id, (WORD)id, AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},

#define ON_CONTROL(wNotifyCode, id, memberFxn) \
  {WM_COMMAND, (WORD)wNotifyCode, (WORD)id, (WORD)id, AfxSigCmd_v, static_cast<AFX_PMSG>(memberFxn)},

#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)

// The inner static_cast lets the compiler reject a handler with the wrong signature; only then do
// the outer casts erase the type, through AFX_PMSGW to AFX_PMSG.
#define ON_MESSAGE(message, memberFxn)                                                     \
  {message, 0, 0, 0, AfxSig_lwl,                                                            \
   (AFX_PMSG)(AFX_PMSGW)(static_cast<LRESULT (AFX_MSG_CALL CWnd::*)(WPARAM, LPARAM)>(memberFxn))},

// Uses the ThisClass alias, so it works only between BEGIN_MESSAGE_MAP and END_MESSAGE_MAP. The
// table sits inside a member function, which lets it name protected handlers.
#define AFX_WM_ENTRY(msg, sig, type, fn) \
  {msg, 0, 0, 0, sig, (AFX_PMSG)(AFX_PMSGW)(static_cast<type>(&ThisClass::fn))},

#define ON_WM_SIZE() AFX_WM_ENTRY(WM_SIZE, AfxSig_vwii, void (AFX_MSG_CALL CWnd::*)(UINT, int, int), OnSize)
#define ON_WM_TIMER() AFX_WM_ENTRY(WM_TIMER, AfxSig_vup, void (AFX_MSG_CALL CWnd::*)(UINT_PTR), OnTimer)
#define ON_WM_DESTROY() AFX_WM_ENTRY(WM_DESTROY, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(), OnDestroy)
#define ON_WM_NCDESTROY() AFX_WM_ENTRY(WM_NCDESTROY, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(), OnNcDestroy)
#define ON_WM_CLOSE() AFX_WM_ENTRY(WM_CLOSE, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(), OnClose)
#define ON_WM_PAINT() AFX_WM_ENTRY(WM_PAINT, AfxSig_vv, void (AFX_MSG_CALL CWnd::*)(), OnPaint)
#define ON_WM_ERASEBKGND() AFX_WM_ENTRY(WM_ERASEBKGND, AfxSig_bD, BOOL (AFX_MSG_CALL CWnd::*)(CDC*), OnEraseBkgnd)
#define ON_WM_MOUSEMOVE() \
  AFX_WM_ENTRY(WM_MOUSEMOVE, AfxSig_vwp, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnMouseMove)
#define ON_WM_LBUTTONDOWN() \
  AFX_WM_ENTRY(WM_LBUTTONDOWN, AfxSig_vwp, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnLButtonDown)
#define ON_WM_LBUTTONUP() \
  AFX_WM_ENTRY(WM_LBUTTONUP, AfxSig_vwp, void (AFX_MSG_CALL CWnd::*)(UINT, CPoint), OnLButtonUp)
#define ON_WM_KILLFOCUS() AFX_WM_ENTRY(WM_KILLFOCUS, AfxSig_vW, void (AFX_MSG_CALL CWnd::*)(CWnd*), OnKillFocus)
#define ON_WM_SETFOCUS() AFX_WM_ENTRY(WM_SETFOCUS, AfxSig_vW, void (AFX_MSG_CALL CWnd::*)(CWnd*), OnSetFocus)
#define ON_WM_DRAWITEM() \
  AFX_WM_ENTRY(WM_DRAWITEM, AfxSig_vOWNER, void (AFX_MSG_CALL CWnd::*)(int, LPDRAWITEMSTRUCT), OnDrawItem)

// Leaves the class in protected access; whatever follows it needs its own label.
#define DECLARE_MESSAGE_MAP()                                \
 protected:                                                  \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();       \
  virtual const AFX_MSGMAP* GetMessageMap() const;

// GetMessageMap is virtual and yields the map of the object's real class, while the static
// GetThisMessageMap lets a derived map name its base without an object.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                   \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                       \
    using ThisClass [[maybe_unused]] = theClass;                                 \
    using TheBaseClass = baseClass;                                              \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {

// Closes the table with the AfxSig_end entry, which a search needs because no length is stored.
// The base is kept as a function pointer, so its map is fetched only when that pointer is called.
#define END_MESSAGE_MAP()                                                      \
      {0, 0, 0, 0, AfxSig_end, (AFX_PMSG)0}};                                    \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap,      \
                                          &_messageEntries[0]};                  \
    return &messageMap;                                                          \
  }
