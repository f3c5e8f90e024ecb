// CString: the wide-character string of the class library (CStringW), the
// subset of CStringT that code here uses.
#pragma once

#include <windows.h>
#include <stdarg.h>

#include <string>

// Wraps a std::wstring behind an interface that counts in int, with null pointers taken as empty
// text when constructing, assigning, appending and comparing. Conversions, searching, slicing,
// formatting and the buffer calls are defined in core.cpp. GetBuffer hands out the wstring's own
// storage, so ReleaseBuffer has to follow before the length means anything again. The free +
// operators append to a copy of the left operand, and the comparison operators all rest on
// Compare.
class CStringW {
 public:
  typedef wchar_t XCHAR;
  typedef wchar_t* PXSTR;
  typedef const wchar_t* PCXSTR;

  CStringW() = default;
  CStringW(const CStringW& strSrc) = default;
  CStringW(CStringW&& strSrc) noexcept = default;
  CStringW(PCXSTR pszSrc) { Assign(pszSrc); }
  // Copies exactly nLength characters, embedded nulls included, so pch needs no terminator. A
  // negative length counts as zero.
  CStringW(PCXSTR pch, int nLength) : m_str(pch != nullptr ? pch : L"", nLength > 0 ? nLength : 0) {}
  explicit CStringW(wchar_t ch, int nLength = 1) : m_str(nLength > 0 ? nLength : 0, ch) {}
  // Narrow text is taken in the ANSI code page, as CStringW does.
  CStringW(const char* pszSrc);

  CStringW& operator=(const CStringW& strSrc) = default;
  CStringW& operator=(CStringW&& strSrc) noexcept = default;
  CStringW& operator=(PCXSTR pszSrc) {
    Assign(pszSrc);
    return *this;
  }
  // Even L'\0' is stored as a character, giving a length of 1 rather than an empty string.
  CStringW& operator=(wchar_t ch) {
    m_str.assign(1, ch);
    return *this;
  }
  CStringW& operator=(const char* pszSrc) { return *this = CStringW(pszSrc); }

  // Points into this object's own storage, so changing or destroying the string can leave the
  // pointer dangling. Variadic calls such as Format apply no conversion: pass GetString() there.
  operator PCXSTR() const { return m_str.c_str(); }
  PCXSTR GetString() const { return m_str.c_str(); }
  int GetLength() const { return static_cast<int>(m_str.size()); }
  bool IsEmpty() const { return m_str.empty(); }
  void Empty() { m_str.clear(); }

  // The index is not checked, and a negative one turns into a huge offset in the cast. Reading at
  // GetLength() yields the terminating null.
  wchar_t GetAt(int iChar) const { return m_str[static_cast<size_t>(iChar)]; }
  void SetAt(int iChar, wchar_t ch) { m_str[static_cast<size_t>(iChar)] = ch; }
  wchar_t operator[](int iChar) const { return GetAt(iChar); }

  CStringW& operator+=(const CStringW& str) {
    m_str += str.m_str;
    return *this;
  }
  CStringW& operator+=(PCXSTR psz) {
    if (psz != nullptr)
      m_str += psz;
    return *this;
  }
  CStringW& operator+=(wchar_t ch) {
    m_str += ch;
    return *this;
  }
  void Append(PCXSTR psz) { *this += psz; }
  void AppendChar(wchar_t ch) { m_str += ch; }

  int Compare(PCXSTR psz) const;
  int CompareNoCase(PCXSTR psz) const;

  int Find(PCXSTR pszSub, int iStart = 0) const;
  int Find(wchar_t ch, int iStart = 0) const;
  int ReverseFind(wchar_t ch) const;
  CStringW Left(int nCount) const;
  CStringW Right(int nCount) const;
  CStringW Mid(int iFirst) const;
  CStringW Mid(int iFirst, int nCount) const;
  CStringW& MakeUpper();
  CStringW& MakeLower();
  CStringW& Trim();
  int Replace(PCXSTR pszOld, PCXSTR pszNew);

  void __cdecl Format(PCXSTR pszFormat, ...);
  void __cdecl AppendFormat(PCXSTR pszFormat, ...);
  void FormatV(PCXSTR pszFormat, va_list args);

  // The buffer holds at least nMinBufferLength characters plus the
  // terminator; ReleaseBuffer(-1) takes the length up to the first null.
  PXSTR GetBuffer();
  PXSTR GetBuffer(int nMinBufferLength);
  PXSTR GetBufferSetLength(int nLength);
  void ReleaseBuffer(int nNewLength = -1);

 private:
  // wstring::assign requires a valid pointer, so null is turned into an empty string here.
  void Assign(PCXSTR psz) {
    if (psz != nullptr)
      m_str.assign(psz);
    else
      m_str.clear();
  }

  std::wstring m_str;
};

typedef CStringW CString;

inline CStringW operator+(const CStringW& str1, const CStringW& str2) {
  CStringW s(str1);
  s += str2;
  return s;
}
inline CStringW operator+(const CStringW& str1, const wchar_t* psz2) {
  CStringW s(str1);
  s += psz2;
  return s;
}
inline CStringW operator+(const wchar_t* psz1, const CStringW& str2) {
  CStringW s(psz1);
  s += str2;
  return s;
}
inline CStringW operator+(const CStringW& str1, wchar_t ch2) {
  CStringW s(str1);
  s += ch2;
  return s;
}

// Compare stops at the first null character, so strings that differ only after an embedded null
// are equal here.
inline bool operator==(const CStringW& str1, const CStringW& str2) { return str1.Compare(str2) == 0; }
inline bool operator==(const CStringW& str1, const wchar_t* psz2) { return str1.Compare(psz2) == 0; }
inline bool operator==(const wchar_t* psz1, const CStringW& str2) { return str2.Compare(psz1) == 0; }
inline bool operator!=(const CStringW& str1, const CStringW& str2) { return !(str1 == str2); }
inline bool operator!=(const CStringW& str1, const wchar_t* psz2) { return !(str1 == psz2); }
inline bool operator!=(const wchar_t* psz1, const CStringW& str2) { return !(psz1 == str2); }
inline bool operator<(const CStringW& str1, const CStringW& str2) { return str1.Compare(str2) < 0; }
