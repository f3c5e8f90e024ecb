// A debug build's unit that says "#define new DEBUG_NEW": the class
// library's objects take the file-and-line form, and a class with an
// operator new of its own hides it unless it declares that form too.
// Built once as it is (must compile) and once with OWN_NEW_ONLY (must not).
#include <afxwin.h>

class Plain : public CObject {};

class OwnNew : public CObject {
 public:
  static void* PASCAL operator new(size_t size) { return ::operator new(size); }
  static void PASCAL operator delete(void* p) { ::operator delete(p); }
#ifndef OWN_NEW_ONLY
  static void* PASCAL operator new(size_t size, LPCSTR, int) { return ::operator new(size); }
  static void PASCAL operator delete(void* p, LPCSTR, int) { ::operator delete(p); }
#endif
};

// Before the define: DEBUG_NEW leaves no room for a placement argument.
Plain* PlainInPlace(void* storage) {
  return new (storage) Plain;
}

#define new DEBUG_NEW

void AllocateEach() {
  delete new Plain;
  delete new CWnd;
  delete[] new int[3];
  delete new OwnNew;
}
