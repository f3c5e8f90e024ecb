/*
 * Reads colours back from the screen, sends real mouse input and bounds the waits for windows and
 * threads. Colours travel as Rgb, with -1 in the channels of a point that could not be read. A
 * confirmed pointer move works through two hooks on the target window's thread, which share one
 * static record with the caller, so a mutex lets one such move run at a time. When a guarded step
 * or a joined thread runs out of time, FailStuck reports it and ends the process.
 */
#include "ui_support/ui_test_support.h"

#include <windowsx.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>

namespace uitest {

// The condition runs on the calling thread. It is tested once more after the deadline has been
// seen, so a change during the last sleep still counts, and a timeout of 0 still tests it.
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

// The ends may come in either order. With 10 and 20, 11 to 19 pass and the ends fail; with 10 and
// 13, both ends pass too.
bool ChannelBetween(int c, int x, int y) {
  const int lo = std::min(x, y);
  const int hi = std::max(x, y);
  // Where two colours are this close, premultiplying and blending (each
  // dropping a fraction) may land on either end.
  if (hi - lo > 4)
    return lo < c && c < hi;
  return lo <= c && c <= hi;
}

Rgb FromColorRef(COLORREF c) {
  // CLR_INVALID has all bits set and would otherwise read as white, so it becomes -1, which no
  // real channel can hold.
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

// Rows are the outer loop because Capture::At computes y * width + x: in a capture 3 wide, point
// (1, 2) is element 7. The pixels are read one after another, so the window should not be
// repainting meanwhile.
Capture CaptureClient(HWND hwnd) {
  Capture cap;
  const SIZE size = ClientSize(hwnd);
  cap.width = size.cx;
  cap.height = size.cy;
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

// Halves round down: a client area 101 wide gives x = 50.
POINT Centre(HWND hwnd) {
  const SIZE size = ClientSize(hwnd);
  return ScreenPoint(hwnd, size.cx / 2, size.cy / 2);
}

namespace {

// Button events leave dx and dy at 0; without MOUSEEVENTF_MOVE they do not move the pointer, so
// the button acts where it already is.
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
  // On a screen 1920 wide, x = 100 becomes 3414, which maps back to 100.02 and so to pixel 100;
  // rounding down would send 3413, which maps to 99.99 and pixel 99.
  SendMouse(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (screen.x * 65536 + w - 1) / w,
            (screen.y * 65536 + h - 1) / h);
}

namespace {

// Time a move gets to arrive before it is made again.
const DWORD kMoveRepeatMs = 1000;

// What MovePointerOnto shares with its hooks on the window's thread. Static,
// so that a hook still running there after the call has returned reads
// nothing that has gone.
struct PointerMove {
  // Null while no move is under way. Both hooks compare it with their message's window, so a null
  // makes them pass everything on.
  std::atomic<HWND> window{nullptr};
  std::atomic<LONG> x{0};
  std::atomic<LONG> y{0};
  std::atomic<int> arrived{0};
};
PointerMove g_move;
// Held for a whole MovePointerOnto, as a second caller would overwrite the target that the first
// one's hooks compare with.
std::mutex g_moveMutex;

// A registered message number cannot clash with the window's own WM_USER or WM_APP messages.
UINT MoveMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"uitest.MovePointerOnto");
  return message;
}

// Notes a WM_MOUSEMOVE taken by the window at the point.
LRESULT CALLBACK SeeMove(int code, WPARAM removal, LPARAM lParam) {
  const MSG* msg = reinterpret_cast<const MSG*>(lParam);
  // PM_REMOVE matters: a message that is only peeked at stays in the queue and has not been taken
  // yet.
  if (code == HC_ACTION && removal == PM_REMOVE && msg->message == WM_MOUSEMOVE &&
      msg->hwnd == g_move.window.load()) {
    // These macros keep the sign, which a window holding the capture needs for points left of or
    // above its client area.
    POINT pt = {GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
    ::ClientToScreen(msg->hwnd, &pt);
    // The exact match leaves out the step one pixel aside and late moves to an older point.
    if (pt.x == g_move.x.load() && pt.y == g_move.y.load())
      ++g_move.arrived;
  }
  return ::CallNextHookEx(nullptr, code, removal, lParam);
}

// Makes the move on the window's thread when it is sent MoveMessage; with a
// non-zero wParam one pixel aside first.
LRESULT CALLBACK MakeMove(int code, WPARAM wParam, LPARAM lParam) {
  const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->message == MoveMessage() && call->hwnd == g_move.window.load()) {
    const POINT to = {g_move.x.load(), g_move.y.load()};
    // A target at x = 500 is approached from 499; one at x = 0 from 1, as the screen may have
    // nothing to its left.
    if (call->wParam != 0)
      MovePointerTo(POINT{to.x > 0 ? to.x - 1 : to.x + 1, to.y});
    MovePointerTo(to);
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

// Hooks the window's thread, sends it MoveMessage so that MakeMove moves the pointer there, then
// polls until SeeMove has counted the arrival. The hooks are set without a module handle, so the
// window must belong to this process.
bool MovePointerOnto(HWND window, POINT screen, DWORD timeoutMs) {
  std::lock_guard<std::mutex> lock(g_moveMutex);
  const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
  // The thread id is 0 for a handle that is no window.
  if (thread == 0)
    return false;
  g_move.x = screen.x;
  g_move.y = screen.y;
  g_move.arrived = 0;
  // Set after the point and the reset count, so a hook that sees this window also finds the new
  // target.
  g_move.window = window;
  HHOOK seen = ::SetWindowsHookExW(WH_GETMESSAGE, SeeMove, nullptr, thread);
  HHOOK make = ::SetWindowsHookExW(WH_CALLWNDPROC, MakeMove, nullptr, thread);
  bool arrived = false;
  if (seen != nullptr && make != nullptr) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    // The attempt number is the message's wParam: 0 moves straight to the point, later ones step
    // aside first.
    for (WPARAM attempt = 0; !arrived; ++attempt) {
      const ULONGLONG now = ::GetTickCount64();
      if (now >= deadline)
        break;
      const DWORD left = static_cast<DWORD>(deadline - now);
      DWORD_PTR result = 0;
      ::SendMessageTimeoutW(window, MoveMessage(), attempt, 0, SMTO_NORMAL, left, &result);
      arrived = WaitUntil([] { return g_move.arrived.load() > 0; }, std::min(kMoveRepeatMs, left));
    }
  }
  // Cleared before the hooks are removed, so one called in between counts nothing and moves
  // nothing.
  g_move.window = nullptr;
  if (make != nullptr)
    ::UnhookWindowsHookEx(make);
  if (seen != nullptr)
    ::UnhookWindowsHookEx(seen);
  return arrived;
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
  if (pid != ::GetCurrentProcessId())
    return TRUE;
  wchar_t text[256] = {};
  ::GetWindowTextW(hwnd, text, 256);
  if (find->title == text)
    find->found.push_back(hwnd);
  // TRUE keeps EnumWindows going; FALSE would end the search at this window.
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

// False also when the thread could not be opened; valid() tells that apart from a timeout.
bool ThreadWatch::WaitForEnd(DWORD timeoutMs) const {
  return handle_ != nullptr && ::WaitForSingleObject(handle_, timeoutMs) == WAIT_OBJECT_0;
}

namespace {

std::string Seconds(DWORD ms) {
  std::ostringstream text;
  text << ms / 1000.0 << " s";
  return text.str();
}

}  // namespace

void FailStuck(const std::string& what) {
  ADD_FAILURE() << what << "; the program ends here, as the stuck thread may hold the "
                << "library's locks and the test's objects";
  // TerminateProcess flushes no C streams, so the failure text would be lost without this.
  std::fflush(stdout);
  std::fflush(stderr);
  // Not ExitProcess: that would unload the library under the stuck thread.
  ::TerminateProcess(::GetCurrentProcess(), 1);
  std::abort();  // not reached
}

DWORD WINAPI StepWatch::Watch(LPVOID param) {
  const StepWatch* watch = static_cast<const StepWatch*>(param);
  if (::WaitForSingleObject(watch->left_, watch->timeoutMs_) != WAIT_OBJECT_0)
    FailStuck(watch->step_ + " still not done after " + Seconds(watch->timeoutMs_));
  return 0;
}

// The thread may read step_, timeoutMs_ and left_ as soon as it starts. Members are initialised in
// the order of their declaration, so thread_ must stay the last one.
StepWatch::StepWatch(std::string step, DWORD timeoutMs)
    : step_(std::move(step)),
      timeoutMs_(timeoutMs),
      left_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_(::CreateThread(nullptr, 0, Watch, this, 0, nullptr)) {
  if (thread_ == nullptr)
    ADD_FAILURE() << "no watch for " << step_;
}

StepWatch::~StepWatch() {
  ::SetEvent(left_);
  // Ends at once now (or ends the program, if its time ran out meanwhile).
  if (thread_ != nullptr) {
    ::WaitForSingleObject(thread_, INFINITE);
    ::CloseHandle(thread_);
  }
  ::CloseHandle(left_);
}

std::string Step::Describe() const {
  std::string text = what_.load();
  const int round = round_.load();
  if (round >= 0)
    text += " (round " + std::to_string(round) + ")";
  return text;
}

// Allocated singly and held by pointer, because its thread keeps the address while the vector may
// grow and move its elements.
struct BoundedThreads::Entry {
  std::string name;
  Step step;
  std::function<void(Step&)> fn;
  HANDLE handle = nullptr;
};

DWORD WINAPI BoundedThreads::Run(LPVOID param) {
  Entry* entry = static_cast<Entry*>(param);
  entry->fn(entry->step);
  return 0;
}

BoundedThreads::BoundedThreads() = default;

BoundedThreads::~BoundedThreads() { Join(); }

void BoundedThreads::Start(std::string name, std::function<void(Step&)> fn) {
  threads_.push_back(std::unique_ptr<Entry>(new Entry));
  Entry& entry = *threads_.back();
  entry.name = std::move(name);
  entry.fn = std::move(fn);
  // Name and function are in place before this line, as the thread may run at once.
  entry.handle = ::CreateThread(nullptr, 0, Run, &entry, 0, nullptr);
  if (entry.handle == nullptr)
    FailStuck(entry.name + " did not start");
}

// All threads share one deadline: if the first takes 15 of 20 seconds, the second gets 5. Past the
// deadline the wait is 0, which still recognises a thread that has ended. The stuck ones are
// gathered first, so one failure names them all.
void BoundedThreads::Join(DWORD timeoutMs) {
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  std::string stuck;
  for (const std::unique_ptr<Entry>& entry : threads_) {
    if (entry->handle == nullptr)
      continue;
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (::WaitForSingleObject(entry->handle, left) != WAIT_OBJECT_0) {
      stuck += (stuck.empty() ? "" : "; ") + entry->name + " still in " + entry->step.Describe();
      continue;
    }
    ::CloseHandle(entry->handle);
    // Null marks the thread as joined, so a later Join, such as the destructor's, passes over it.
    entry->handle = nullptr;
  }
  if (!stuck.empty())
    FailStuck(stuck + " after " + Seconds(timeoutMs));
}

}  // namespace uitest
