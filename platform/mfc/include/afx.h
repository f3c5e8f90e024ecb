// Core of the class library: CObject, run-time class information and the
// basic types every other header builds on.
#pragma once

// As in the class library's own Windows header: windows.h must come through
// the class library, which sets up its own configuration first.
#ifdef _WINDOWS_
#error "WINDOWS.H already included. MFC apps must not #include <windows.h>"
#endif

#if !defined(UNICODE) || !defined(_UNICODE)
#error "This class library is built for Unicode only (define UNICODE and _UNICODE)."
#endif

#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tchar.h>

#define AFXAPI __stdcall
#define AFX_CDECL __cdecl
#define AFX_MSG_CALL
#define AFX_EXT_CLASS
#define AFX_COMDAT
#ifndef afx_msg
#define afx_msg
#endif

#ifndef ASSERT
// The expression is dropped unevaluated, so it must carry no side effect the program needs; VERIFY
// below still evaluates its argument and only throws away the value.
#define ASSERT(f) ((void)0)
#endif
#ifndef VERIFY
#define VERIFY(f) ((void)(f))
#endif
#define ASSERT_VALID(p) ((void)0)
#define ASSERT_KINDOF(class_name, object) ((void)0)
#define TRACE(...) ((void)0)
#define UNUSED_ALWAYS(x) (void)(x)

#include "atlstr.h"
#include "atltypes.h"

class CObject;

struct CRuntimeClass {
  LPCSTR m_lpszClassName;
  int m_nObjectSize;
  UINT m_wSchema;
  CObject* (PASCAL* m_pfnCreateObject)();
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;

  CObject* CreateObject();
  BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

// Pastes the name to class##class_name, so the argument must be a plain unqualified class name
// that has its own DECLARE_DYNAMIC. The cast drops const because the records are const objects
// while users of the macro take a plain CRuntimeClass*.
#define RUNTIME_CLASS(class_name) ((CRuntimeClass*)(&class_name::class##class_name))

// Leaves the class in public access, so members written after it need their own access label.
#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static const CRuntimeClass class##class_name; \
  virtual CRuntimeClass* GetRuntimeClass() const;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* PASCAL CreateObject();

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)         \
  const CRuntimeClass class_name::class##class_name = {                               \
      #class_name, sizeof(class class_name), wSchema, pfnNew,                         \
      RUNTIME_CLASS(base_class_name), NULL};                                          \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

// Needs a default constructor, since new class_name is what m_pfnCreateObject runs.
// IMPLEMENT_DYNAMIC stores NULL there instead, so such a class has type information but no
// factory.
#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                      \
  CObject* PASCAL class_name::CreateObject() { return new class_name; }       \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

class CObject {
 public:
  static const CRuntimeClass classCObject;
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  BOOL IsKindOf(const CRuntimeClass* pClass) const;
  virtual void AssertValid() const {}

  // The class library's own allocation forms; a class that declares any
  // operator new of its own hides all of these.
  void* PASCAL operator new(size_t nSize);
  void* PASCAL operator new(size_t, void* p);
  void PASCAL operator delete(void* p);
  void PASCAL operator delete(void* p, void* pPlace);
#ifdef _DEBUG
  // For file name and line tracking through DEBUG_NEW.
  void* PASCAL operator new(size_t nSize, LPCSTR lpszFileName, int nLine);
  void PASCAL operator delete(void* p, LPCSTR lpszFileName, int nLine);
#endif

 protected:
  CObject() = default;

 private:
  CObject(const CObject&) = delete;
  void operator=(const CObject&) = delete;
};

inline void* PASCAL CObject::operator new(size_t nSize) { return ::operator new(nSize); }
inline void* PASCAL CObject::operator new(size_t, void* p) { return p; }
inline void PASCAL CObject::operator delete(void* p) { ::operator delete(p); }
inline void PASCAL CObject::operator delete(void* p, void*) { ::operator delete(p); }

#ifdef _DEBUG
inline void* PASCAL CObject::operator new(size_t nSize, LPCSTR, int) {
  return ::operator new(nSize);
}
inline void PASCAL CObject::operator delete(void* p, LPCSTR, int) { ::operator delete(p); }

// Memory tracking for any type, as "#define new DEBUG_NEW" asks of it.
inline void* AFX_CDECL operator new(size_t nSize, LPCSTR, int) { return ::operator new(nSize); }
inline void* AFX_CDECL operator new[](size_t nSize, LPCSTR, int) {
  return ::operator new[](nSize);
}
inline void AFX_CDECL operator delete(void* p, LPCSTR, int) { ::operator delete(p); }
inline void AFX_CDECL operator delete[](void* p, LPCSTR, int) { ::operator delete[](p); }

#define THIS_FILE __FILE__
#define DEBUG_NEW new (THIS_FILE, __LINE__)
#else
#define DEBUG_NEW new
#endif

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
// Goes by the run-time class through AfxDynamicDownCast, while STATIC_DOWNCAST is a bare
// static_cast that relies on the caller to know the object's real type.
#define DYNAMIC_DOWNCAST(class_name, object) \
  (class_name*)AfxDynamicDownCast(RUNTIME_CLASS(class_name), object)
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))
