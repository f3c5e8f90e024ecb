// Run-time class information, CString, the geometry types and the module
// state of an executable.
#include <afxdialogex.h>
#include <afxwin.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks class library basics: run-time class lookups, string building, rectangle and point
// conversions, and which module state is current. A two-level CObject chain serves the class
// checks. The tests share no data and create no window, so they can run in any order.
class CBaseThing : public CObject {
  DECLARE_DYNAMIC(CBaseThing)
};
IMPLEMENT_DYNAMIC(CBaseThing, CObject)

class CDerivedThing : public CBaseThing {
  DECLARE_DYNCREATE(CDerivedThing)
};
// DYNCREATE adds a factory to the class information, which CreateObject uses below; it needs a
// default constructor.
IMPLEMENT_DYNCREATE(CDerivedThing, CBaseThing)

TEST(RuntimeClassTest, IsKindOfFollowsTheBaseChain) {
  CDerivedThing derived;
  CBaseThing base;
  // The dialog is constructed but never run, so no template is looked up for the id.
  CDialogEx dialog(1u);
  const struct {
    const CObject* object;
    CRuntimeClass* cls;
    bool kind;
  } cases[] = {
      {&derived, RUNTIME_CLASS(CDerivedThing), true}, {&derived, RUNTIME_CLASS(CBaseThing), true},
      {&derived, RUNTIME_CLASS(CObject), true},       {&base, RUNTIME_CLASS(CDerivedThing), false},
      {&dialog, RUNTIME_CLASS(CDialog), true},        {&dialog, RUNTIME_CLASS(CWnd), true},
      {&dialog, RUNTIME_CLASS(CButton), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls->m_lpszClassName);
    EXPECT_EQ(c.object->IsKindOf(c.cls) != FALSE, c.kind);
  }
  EXPECT_STREQ(derived.GetRuntimeClass()->m_lpszClassName, "CDerivedThing");
  EXPECT_EQ(DYNAMIC_DOWNCAST(CDialog, &dialog), &dialog);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CButton, &dialog), nullptr);

  CObject* made = RUNTIME_CLASS(CDerivedThing)->CreateObject();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CDerivedThing)));
  // CreateObject hands over a heap object, freed through CObject's virtual destructor.
  delete made;
}

TEST(CStringTest, OperationsGiveTheClassLibrarysResults) {
  CString s = L"Hello";
  s += L", ";
  s += CString(L"World");
  EXPECT_STREQ(static_cast<LPCWSTR>(s), L"Hello, World");
  EXPECT_EQ(s.GetLength(), 12);
  EXPECT_TRUE(s == L"Hello, World");
  EXPECT_TRUE(L"Hello, World" == s);
  EXPECT_TRUE(s != CString(L"hello, world"));
  EXPECT_EQ(s.CompareNoCase(L"hello, WORLD"), 0);
  // The strings first differ at the last character, where 'd' sorts before 'e'.
  EXPECT_LT(s.Compare(L"Hello, Worle"), 0);
  EXPECT_STREQ((CString(L"a") + L"b" + CString(L"c")).GetString(), L"abc");
  EXPECT_STREQ((L"x" + CString(L"y")).GetString(), L"xy");

  CString empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_STREQ(empty.GetString(), L"");
  s.Empty();
  EXPECT_TRUE(s.IsEmpty());

  CString null_assigned = static_cast<LPCWSTR>(nullptr);
  EXPECT_TRUE(null_assigned.IsEmpty());

  // %s in a wide format is a wide string, as with the Microsoft runtime.
  CString formatted;
  formatted.Format(L"%s=%d,%04X", L"id", 42, 0xBEEF);
  EXPECT_STREQ(formatted.GetString(), L"id=42,BEEF");

  CString buffer;
  wchar_t* p = buffer.GetBuffer(16);
  wcscpy(p, L"filled");
  // Without an argument the length is found from the terminator wcscpy wrote, giving 6.
  buffer.ReleaseBuffer();
  EXPECT_EQ(buffer.GetLength(), 6);
  EXPECT_STREQ(buffer.GetString(), L"filled");
  // GetBuffer keeps the existing text, so changing index 2 gives "fiLled"; releasing with length 3
  // then cuts it to "fiL".
  buffer.GetBuffer(3)[2] = L'L';
  buffer.ReleaseBuffer(3);
  EXPECT_STREQ(buffer.GetString(), L"fiL");
}

TEST(GeometryTest, RectPointAndSize) {
  CRect rect(10, 20, 110, 70);
  EXPECT_EQ(rect.Width(), 100);
  EXPECT_EQ(rect.Height(), 50);
  EXPECT_EQ(rect.Size(), CSize(100, 50));
  EXPECT_EQ(rect.TopLeft(), CPoint(10, 20));
  LPRECT asPointer = rect;
  EXPECT_EQ(asPointer->right, 110);
  RECT plain = {1, 2, 3, 4};
  CRect copy(plain);
  EXPECT_TRUE(copy == plain);
  // MAKELPARAM keeps 16 bits per coordinate, so -3 travels as 0xFFFD and must be sign-extended,
  // not read as 65533.
  EXPECT_EQ(CPoint(MAKELPARAM(-3, 9)), CPoint(-3, 9));
}

TEST(ModuleStateTest, ExecutableStartUpAndManagedState) {
  EXPECT_EQ(AfxGetInstanceHandle(), ::GetModuleHandleW(NULL));
  EXPECT_EQ(AfxGetResourceHandle(), ::GetModuleHandleW(NULL));
  EXPECT_EQ(AfxGetApp(), nullptr);  // this executable has no application object

  AFX_MODULE_STATE other = {};
  {
    // The macro declares a guard that restores the previous state when the scope ends, so the
    // inner braces are what make the last check meaningful.
    AFX_MANAGE_STATE(&other);
    EXPECT_EQ(AfxGetModuleState(), &other);
  }
  EXPECT_EQ(AfxGetModuleState(), AfxGetStaticModuleState());
}

}  // namespace
