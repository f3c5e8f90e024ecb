#pragma once

// What the tests need of a real desktop: reading back the screen, real
// pointer input, and bounded waits for windows and threads.
#include <windows.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace uitest {

const DWORD kWaitMs = 5000;

// Polls until done() holds or the deadline passes; true when it held.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs = kWaitMs);

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};
inline bool operator==(const Rgb& x, const Rgb& y) { return x.r == y.r && x.g == y.g && x.b == y.b; }
inline bool operator!=(const Rgb& x, const Rgb& y) { return !(x == y); }
void PrintTo(const Rgb& c, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const Rgb& c);
// Every channel within tolerance.
bool Near(const Rgb& x, const Rgb& y, int tolerance);
// Every channel of c lies between those of x and y (inclusive); channels in
// which x and y differ by more than 4 lie strictly between them.
bool Between(const Rgb& c, const Rgb& x, const Rgb& y);

// What the screen shows at a client point of hwnd, read through the
// window's own device context (GetPixel). Invalid points read as -1s.
Rgb PixelAt(HWND hwnd, int x, int y);

// The client area of hwnd as the screen shows it, row by row.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
Capture CaptureClient(HWND hwnd);

// Screen point of a client point of hwnd; the centre of its client area.
POINT ScreenPoint(HWND hwnd, int x, int y);
POINT Centre(HWND hwnd);
SIZE ClientSize(HWND hwnd);

// Real pointer input (SendInput), as a user's mouse would give it.
// MovePointerTo moves from the calling thread and waits for nothing: for
// parking the pointer away from every window.
void MovePointerTo(POINT screen);
void PressLeft();
void ReleaseLeft();

// Moves the pointer to |screen| and returns once |window| (the window under
// that point, or the one holding the capture) has taken a WM_MOUSEMOVE for
// it; false when it has not within timeoutMs. The move is made on the
// window's own thread and repeated until it arrives. Under Wine's X11 driver
// a thread replays the pointer crossings that another thread's moves cause
// on its windows, late under load and so back to an older point, unless that
// thread made the moves itself; and a move to where the pointer already is
// brings no WM_MOUSEMOVE, so a repeat first steps one pixel aside.
bool MovePointerOnto(HWND window, POINT screen, DWORD timeoutMs = 10000);
// Somewhere on the bare desktop, away from every test window.
POINT ParkingPoint();

// Top-level windows of this process with exactly this caption.
std::vector<HWND> TopLevelWindows(const std::wstring& title);
DWORD WindowThread(HWND hwnd);

// Holds a thread open from before it is asked to end, so that its end can be
// waited for even when it has already gone.
class ThreadWatch {
 public:
  explicit ThreadWatch(DWORD threadId);
  ~ThreadWatch();
  ThreadWatch(const ThreadWatch&) = delete;
  ThreadWatch& operator=(const ThreadWatch&) = delete;

  DWORD id() const { return id_; }
  bool valid() const { return handle_ != nullptr; }
  bool WaitForEnd(DWORD timeoutMs = kWaitMs) const;

 private:
  DWORD id_;
  HANDLE handle_;
};

}  // namespace uitest
