/*
 * Lets tests look at and act on the real desktop: it polls conditions, reads pixels back through
 * window device contexts, injects mouse input and finds this process's windows. Client coordinates
 * are the common ground: the pixel readers take them directly, while ScreenPoint turns them into
 * the screen coordinates that MovePointerTo needs. Input is only queued for the system here, so a
 * caller pairs it with WaitUntil before checking its effect.
 */
#include "ui_support/ui_test_support.h"

#include <algorithm>
#include <cstdlib>

namespace uitest {

// The condition is tested before the clock and once more after the deadline, so a timeout of 0
// still tests it and a late success still counts. The loop sleeps without pumping messages.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  for (;;) {
    if (done())
      return true;
    if (::GetTickCount64() >= deadline)
      return done();
    ::Sleep(5);
  }
}

void PrintTo(const Rgb& c, std::ostream* os) { *os << "RGB(" << c.r << "," << c.g << "," << c.b << ")"; }

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  PrintTo(c, &os);
  return os;
}

bool Near(const Rgb& x, const Rgb& y, int tolerance) {
  return std::abs(x.r - y.r) <= tolerance && std::abs(x.g - y.g) <= tolerance &&
         std::abs(x.b - y.b) <= tolerance;
}

namespace {

// The ends may come in either order. Between 10 and 15 only 11 to 14 pass; between 10 and 14, a
// difference of 4, the ends pass too.
bool ChannelBetween(int c, int x, int y) {
  const int lo = std::min(x, y);
  const int hi = std::max(x, y);
  // Where two colours are this close, premultiplying and blending (each
  // dropping a fraction) may land on either end.
  if (hi - lo > 4)
    return lo < c && c < hi;
  return lo <= c && c <= hi;
}

// No real channel is negative, so a failed read can't be mistaken for black.
Rgb FromColorRef(COLORREF c) {
  if (c == CLR_INVALID)
    return Rgb{-1, -1, -1};
  return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
}

}  // namespace

bool Between(const Rgb& c, const Rgb& x, const Rgb& y) {
  return ChannelBetween(c.r, x.r, y.r) && ChannelBetween(c.g, x.g, y.g) &&
         ChannelBetween(c.b, x.b, y.b);
}

Rgb PixelAt(HWND hwnd, int x, int y) {
  HDC dc = ::GetDC(hwnd);
  const COLORREF c = ::GetPixel(dc, x, y);
  ::ReleaseDC(hwnd, dc);
  return FromColorRef(c);
}

Capture CaptureClient(HWND hwnd) {
  Capture cap;
  const SIZE size = ClientSize(hwnd);
  cap.width = size.cx;
  cap.height = size.cy;
  // The cast comes first so that the product is worked out in size_t. The loops below push row
  // after row, the order in which Capture::At indexes.
  cap.pixels.reserve(static_cast<size_t>(cap.width) * cap.height);
  HDC dc = ::GetDC(hwnd);
  for (int y = 0; y < cap.height; ++y)
    for (int x = 0; x < cap.width; ++x)
      cap.pixels.push_back(FromColorRef(::GetPixel(dc, x, y)));
  ::ReleaseDC(hwnd, dc);
  return cap;
}

POINT ScreenPoint(HWND hwnd, int x, int y) {
  POINT pt = {x, y};
  ::ClientToScreen(hwnd, &pt);
  return pt;
}

SIZE ClientSize(HWND hwnd) {
  RECT rc = {};
  ::GetClientRect(hwnd, &rc);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

POINT Centre(HWND hwnd) {
  const SIZE size = ClientSize(hwnd);
  return ScreenPoint(hwnd, size.cx / 2, size.cy / 2);
}

namespace {

void SendMouse(DWORD flags, LONG dx = 0, LONG dy = 0) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  in.mi.dwFlags = flags;
  in.mi.dx = dx;
  in.mi.dy = dy;
  ::SendInput(1, &in, sizeof(in));
}

}  // namespace

void MovePointerTo(POINT screen) {
  // Absolute input is in 1/65536 of the primary screen; round up so that the
  // system's truncation lands on the pixel asked for.
  const LONG w = ::GetSystemMetrics(SM_CXSCREEN);
  const LONG h = ::GetSystemMetrics(SM_CYSCREEN);
  // On a screen 1920 wide, x = 100 gives 6555519 / 1920 = 3414, which maps back to pixel 100.
  // Plain division would give 3413, which maps back to 99.
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (screen.x * 65536 + w - 1) / w,
            (screen.y * 65536 + h - 1) / h);
}

void PressLeft() { SendMouse(MOUSEEVENTF_LEFTDOWN); }
void ReleaseLeft() { SendMouse(MOUSEEVENTF_LEFTUP); }

POINT ParkingPoint() {
  return POINT{::GetSystemMetrics(SM_CXSCREEN) - 8, ::GetSystemMetrics(SM_CYSCREEN) - 8};
}

namespace {

struct FindByTitle {
  std::wstring title;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectByTitle(HWND hwnd, LPARAM param) {
  FindByTitle* find = reinterpret_cast<FindByTitle*>(param);
  DWORD pid = 0;
  ::GetWindowThreadProcessId(hwnd, &pid);
  // Other processes' windows are skipped before their caption is read. TRUE is returned on every
  // path, because FALSE would end the enumeration early.
  if (pid != ::GetCurrentProcessId())
    return TRUE;
  wchar_t text[256] = {};
  ::GetWindowTextW(hwnd, text, 256);
  if (find->title == text)
    find->found.push_back(hwnd);
  return TRUE;
}

}  // namespace

std::vector<HWND> TopLevelWindows(const std::wstring& title) {
  FindByTitle find;
  find.title = title;
  ::EnumWindows(CollectByTitle, reinterpret_cast<LPARAM>(&find));
  return find.found;
}

DWORD WindowThread(HWND hwnd) { return ::GetWindowThreadProcessId(hwnd, nullptr); }

ThreadWatch::ThreadWatch(DWORD threadId)
    : id_(threadId), handle_(::OpenThread(SYNCHRONIZE, FALSE, threadId)) {}

ThreadWatch::~ThreadWatch() {
  if (handle_ != nullptr)
    ::CloseHandle(handle_);
}

// A thread that could not be opened reads as not ended, the same as a timeout; valid() tells the
// two apart.
bool ThreadWatch::WaitForEnd(DWORD timeoutMs) const {
  return handle_ != nullptr && ::WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0;
}

}  // namespace uitest
