// CPoint, CSize and CRect: the Win32 POINT, SIZE and RECT with helpers.
#pragma once

#include <windows.h>

// These classes derive from the Win32 structures and add no data, so their addresses can go
// straight to Win32 calls and CRect can view its four fields as two points. Points and sizes
// compute inline, while CRect leaves much of its work to the user32 functions of the same names.
// Nothing orders a rectangle's edges automatically; callers with swapped corners use
// NormalizeRect.
class CSize;
class CRect;

class CPoint : public tagPOINT {
 public:
  CPoint() { x = 0; y = 0; }
  CPoint(int initX, int initY) {
    x = initX;
    y = initY;
  }
  // The cast selects the structure's own assignment. A plain *this = initPt would convert initPt
  // through this same constructor and recurse without end.
  CPoint(POINT initPt) { *static_cast<POINT*>(this) = initPt; }
  CPoint(SIZE initSize) {
    x = initSize.cx;
    y = initSize.cy;
  }
  // Mouse messages pack signed client coordinates into the LPARAM.
  CPoint(LPARAM dwPoint) {
    // The cast to short brings the sign back: a low word of 0xFFF6 becomes -10, not 65526.
    x = static_cast<short>(LOWORD(dwPoint));
    y = static_cast<short>(HIWORD(dwPoint));
  }

  void Offset(int xOffset, int yOffset) {
    x += xOffset;
    y += yOffset;
  }
  void SetPoint(int X, int Y) {
    x = X;
    y = Y;
  }
  bool operator==(POINT point) const { return x == point.x && y == point.y; }
  bool operator!=(POINT point) const { return !(*this == point); }
  void operator+=(POINT point) { Offset(point.x, point.y); }
  void operator-=(POINT point) { Offset(-point.x, -point.y); }
  CPoint operator+(POINT point) const { return CPoint(x + point.x, y + point.y); }
  CPoint operator-(POINT point) const { return CPoint(x - point.x, y - point.y); }
  CPoint operator-() const { return CPoint(-x, -y); }
};

class CSize : public tagSIZE {
 public:
  CSize() { cx = 0; cy = 0; }
  CSize(int initCX, int initCY) {
    cx = initCX;
    cy = initCY;
  }
  // Assigns through the base for the same reason as CPoint: without the cast this constructor
  // would call itself.
  CSize(SIZE initSize) { *static_cast<SIZE*>(this) = initSize; }
  CSize(POINT initPt) {
    cx = initPt.x;
    cy = initPt.y;
  }
  bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  bool operator!=(SIZE size) const { return !(*this == size); }
  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
};

class CRect : public tagRECT {
 public:
  CRect() { left = top = right = bottom = 0; }
  CRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  CRect(const RECT& srcRect) { ::CopyRect(this, &srcRect); }
  CRect(LPCRECT lpSrcRect) { ::CopyRect(this, lpSrcRect); }
  // The right and bottom edges lie just past the area: point (10, 20) with size (30, 40) gives
  // right 40 and bottom 60.
  CRect(POINT point, SIZE size) {
    left = point.x;
    top = point.y;
    right = point.x + size.cx;
    bottom = point.y + size.cy;
  }
  CRect(POINT topLeft, POINT bottomRight) {
    left = topLeft.x;
    top = topLeft.y;
    right = bottomRight.x;
    bottom = bottomRight.y;
  }

  // Negative when left is greater than right, as nothing is normalized here.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(right - left, bottom - top); }
  // Relies on RECT holding left, top, right, bottom as consecutive LONGs, the layout of two
  // POINTs. The reference is live: writing TopLeft().x moves the left edge.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(this); }
  CPoint& BottomRight() { return *(reinterpret_cast<CPoint*>(this) + 1); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(this); }
  const CPoint& BottomRight() const { return *(reinterpret_cast<const CPoint*>(this) + 1); }
  // Division truncates toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  // Stricter than IsRectEmpty, which accepts zero or negative width or height: (5, 5, 5, 5) is
  // empty but not null.
  BOOL IsRectNull() const { return left == 0 && right == 0 && top == 0 && bottom == 0; }
  // The left and top edges count as inside, the right and bottom ones do not: (0, 0, 10, 10) holds
  // (9, 9) but not (10, 10).
  BOOL PtInRect(POINT point) const { return ::PtInRect(this, point); }
  void SetRect(int x1, int y1, int x2, int y2) { ::SetRect(this, x1, y1, x2, y2); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(LPCRECT lpSrcRect) { ::CopyRect(this, lpSrcRect); }
  BOOL EqualRect(LPCRECT lpRect) const { return ::EqualRect(this, lpRect); }
  // Moves both opposite edges, so x = 3 widens a rectangle of width 10 to 16.
  void InflateRect(int x, int y) { ::InflateRect(this, x, y); }
  void DeflateRect(int x, int y) { ::InflateRect(this, -x, -y); }
  void OffsetRect(int x, int y) { ::OffsetRect(this, x, y); }
  void OffsetRect(POINT point) { ::OffsetRect(this, point.x, point.y); }
  void MoveToXY(int x, int y) {
    // right and bottom must move first, while left and top still hold the old position. Moving
    // edges 10 and 30 to x = 15 adds 5 to right, giving 15 and 35.
    right += x - left;
    bottom += y - top;
    left = x;
    top = y;
  }
  void NormalizeRect() {
    if (left > right) {
      LONG t = left;
      left = right;
      right = t;
    }
    if (top > bottom) {
      LONG t = top;
      top = bottom;
      bottom = t;
    }
  }
  BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::IntersectRect(this, lpRect1, lpRect2); }
  // A source rectangle with no area is ignored rather than stretching the union to its position.
  BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) { return ::UnionRect(this, lpRect1, lpRect2); }

  void operator=(const RECT& srcRect) { ::CopyRect(this, &srcRect); }
  bool operator==(const RECT& rect) const { return ::EqualRect(this, &rect) != FALSE; }
  bool operator!=(const RECT& rect) const { return !(*this == rect); }
};
