#pragma once

// What the tests need of a real desktop: reading back the screen, real
// pointer input, and bounded waits for windows and threads.
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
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

// Bounds for the steps of race tests: long enough never to run out on a
// loaded machine, short enough that a deadlock fails in seconds.
const DWORD kStuckMs = 20000;

// Fails the running test with |what| and ends this program at once. A thread
// stuck in the library may hold its locks and objects of the test, so what
// would run next (the test's end, the next test, the library's unloading)
// would hang on them or crash.
[[noreturn]] void FailStuck(const std::string& what);

// Fails as FailStuck does, naming |step|, unless the scope is left within
// timeoutMs: for a step on the test's own thread.
class StepWatch {
 public:
  explicit StepWatch(std::string step, DWORD timeoutMs = kStuckMs);
  ~StepWatch();
  StepWatch(const StepWatch&) = delete;
  StepWatch& operator=(const StepWatch&) = delete;

 private:
  static DWORD WINAPI Watch(LPVOID param);
  const std::string step_;
  const DWORD timeoutMs_;
  HANDLE left_;
  HANDLE thread_;
};

// What a thread of BoundedThreads is doing, for the failure that names it.
class Step {
 public:
  // |what| must outlive the thread (a literal); round < 0 names none.
  void Enter(const char* what, int round = -1) {
    round_ = round;
    what_ = what;
  }
  std::string Describe() const;

 private:
  std::atomic<const char*> what_{"its start"};
  std::atomic<int> round_{-1};
};

// Threads of a test, joined with a bound: one still running then fails the
// test as FailStuck does, naming the step it is in.
class BoundedThreads {
 public:
  BoundedThreads();
  // Joins what is still running, with the bound.
  ~BoundedThreads();
  BoundedThreads(const BoundedThreads&) = delete;
  BoundedThreads& operator=(const BoundedThreads&) = delete;

  // Starts fn on a thread of its own; |name| names it in a failure.
  void Start(std::string name, std::function<void(Step&)> fn);
  // Waits at most timeoutMs in all for every thread started so far.
  void Join(DWORD timeoutMs = kStuckMs);

 private:
  struct Entry;
  static DWORD WINAPI Run(LPVOID param);
  std::vector<std::unique_ptr<Entry>> threads_;
};

}  // namespace uitest
