// The engine's threads: UI (owns browser windows), IO and renderer main.
#include <algorithm>

#include "engine.h"
#include "include/base/cef_logging.h"
#include "include/cef_task.h"

namespace cefimpl {

namespace {
// Holds the CefThreadId of the engine thread running here, or -1 on a thread that has taken no
// role.
thread_local int g_thread_role = -1;

EngineThread* ThreadFor(CefThreadId id) {
  Engine& e = E();
  switch (id) {
    case TID_UI:
      return e.ui;
    case TID_IO:
      return e.io;
    case TID_RENDERER:
      return e.renderer;
    default:
      return nullptr;
  }
}

void RunGuarded(const Task& task) {
  // Nothing thrown by the library may leave an engine thread.
  try {
    task();
  } catch (const std::exception& ex) {
    LOG(ERROR) << "exception in engine task: " << ex.what();
  } catch (...) {
    LOG(ERROR) << "unknown exception in engine task";
  }
}
}  // namespace

// Saves the role it replaces, so nested scopes must unwind in reverse order. It has to be
// destroyed on the thread that made it, since the role is thread-local.
ScopedThreadRole::ScopedThreadRole(int id) : previous_(g_thread_role) {
  g_thread_role = id;
}
ScopedThreadRole::~ScopedThreadRole() { g_thread_role = previous_; }

int CurrentThreadRole() { return g_thread_role; }

EngineThread::EngineThread(CefThreadId id, const char* name)
    : id_(id), name_(name) {
  // Auto-reset and initially unsignalled. A SetEvent that arrives before the loop waits stays
  // pending, so a task posted between the unlock and the wait still wakes it.
  wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

EngineThread::~EngineThread() {
  Stop();
  if (wake_)
    CloseHandle(wake_);
}

namespace {
struct StartParam {
  EngineThread* self;
  HANDLE ready;
};
}  // namespace

bool EngineThread::Start() {
  if (thread_)
    return true;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The new thread deletes this parameter; Start does so itself when CreateThread fails. The event
  // handle stays with Start.
  StartParam* param = new StartParam{this, ready};
  {
    std::lock_guard<std::mutex> lock(mu_);
    accepting_ = true;
    quit_ = false;
  }
  thread_ = CreateThread(nullptr, 0, &EngineThread::ThreadMain, param, 0,
                         &thread_id_);
  if (!thread_) {
    delete param;
    CloseHandle(ready);
    return false;
  }
  WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  return true;
}

DWORD WINAPI EngineThread::ThreadMain(LPVOID param) {
  StartParam* p = static_cast<StartParam*>(param);
  EngineThread* self = p->self;
  g_thread_role = self->id_;
  // Make sure the thread has a message queue before anyone posts to it.
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  // Start may close the handle as soon as this is signalled, so the lines below must not use it.
  SetEvent(p->ready);
  delete p;
  self->Run();
  return 0;
}

void EngineThread::Run() {
  for (;;) {
    DWORD wait = INFINITE;
    std::deque<Task> ready;
    bool quit = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Taking the whole queue lets the tasks run without mu_ held. A task that calls Post would
      // otherwise lock the same mutex twice.
      ready.swap(tasks_);
      const ULONGLONG now = GetTickCount64();
      // Due delayed tasks run in posting order.
      std::sort(delayed_.begin(), delayed_.end(),
                [](const Delayed& a, const Delayed& b) {
                  // A task posted at tick 1000 with a 50 ms delay and one posted at 1020 with 30
                  // ms are both due at 1050; the lower seq goes first.
                  return a.due != b.due ? a.due < b.due : a.seq < b.seq;
                });
      while (!delayed_.empty() && delayed_.front().due <= now) {
        ready.push_back(std::move(delayed_.front().task));
        delayed_.erase(delayed_.begin());
      }
      if (!delayed_.empty())
        wait = static_cast<DWORD>(delayed_.front().due - now);
      // The loop ends on a pass that found nothing to run, so tasks queued before Stop still run.
      // Delayed tasks that are not yet due do not hold it up, and Stop discards them.
      quit = quit_ && tasks_.empty() && ready.empty();
    }
    for (Task& task : ready)
      RunGuarded(task);
    if (quit)
      break;
    // The wait worked out above is stale once tasks have run, since they may have posted more, so
    // the queues are read again before sleeping.
    if (!ready.empty())
      continue;

    // Result 0 is the wake event, 1 means window messages. After a timeout or a wake the loop just
    // goes round to collect tasks.
    DWORD r = MsgWaitForMultipleObjectsEx(1, &wake_, wait, QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
    if (r == WAIT_OBJECT_0 + 1) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }
}

void EngineThread::Stop() {
  if (!thread_)
    return;
  {
    std::lock_guard<std::mutex> lock(mu_);
    quit_ = true;
  }
  SetEvent(wake_);
  // A thread stopping itself would wait forever here. Its loop ends later, once the current task
  // has returned.
  if (!IsCurrent())
    WaitForSingleObject(thread_, INFINITE);
  {
    std::lock_guard<std::mutex> lock(mu_);
    accepting_ = false;
    tasks_.clear();
    delayed_.clear();
  }
  CloseHandle(thread_);
  thread_ = nullptr;
  thread_id_ = 0;
}

bool EngineThread::Post(Task task, int64 delay_ms) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!accepting_ || quit_)
      return false;
    if (delay_ms > 0) {
      delayed_.push_back(
          Delayed{GetTickCount64() + static_cast<ULONGLONG>(delay_ms), ++seq_,
                  std::move(task)});
    } else {
      tasks_.push_back(std::move(task));
    }
  }
  SetEvent(wake_);
  return true;
}

bool PostTo(CefThreadId id, Task task, int64 delay_ms) {
  EngineThread* thread = ThreadFor(id);
  if (!thread)
    return false;
  return thread->Post(std::move(task), delay_ms);
}

// False means the task was not posted or did not finish in time. After a timeout it may still run,
// so whatever it refers to must outlive this call.
bool RunAndWait(CefThreadId id, Task task, DWORD timeout_ms) {
  // Queueing to the current thread and then waiting would block the very loop that has to run the
  // task.
  if (CurrentThreadRole() == id) {
    RunGuarded(task);
    return true;
  }
  struct Done {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
  };
  // Shared with the queued closure, so a task that finishes after the timeout still has a live
  // mutex and flag to write to.
  std::shared_ptr<Done> done = std::make_shared<Done>();
  bool posted = PostTo(
      id,
      [task, done]() {
        RunGuarded(task);
        std::lock_guard<std::mutex> lock(done->mu);
        done->done = true;
        done->cv.notify_all();
      },
      0);
  if (!posted)
    return false;
  std::unique_lock<std::mutex> lock(done->mu);
  return done->cv.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return done->done; });
}

namespace {

class TaskRunnerImpl : public CefTaskRunner {
 public:
  explicit TaskRunnerImpl(CefThreadId id) : id_(id), live_("CefTaskRunner") {}

  bool IsSame(CefRefPtr<CefTaskRunner> that) override {
    TaskRunnerImpl* other = static_cast<TaskRunnerImpl*>(that.get());
    return other && other->id_ == id_;
  }
  bool BelongsToCurrentThread() override { return CefCurrentlyOn(id_); }
  bool BelongsToThread(CefThreadId threadId) override {
    return threadId == id_;
  }
  bool PostTask(CefRefPtr<CefTask> task) override {
    return CefPostTask(id_, task);
  }
  bool PostDelayedTask(CefRefPtr<CefTask> task, int64 delay_ms) override {
    return CefPostDelayedTask(id_, task, delay_ms);
  }

 private:
  CefThreadId id_;
  LiveCount live_;
  IMPLEMENT_REFCOUNTING(TaskRunnerImpl);
};

bool IsKnownThread(CefThreadId id) {
  return id == TID_UI || id == TID_IO || id == TID_RENDERER;
}

}  // namespace

}  // namespace cefimpl

using namespace cefimpl;

bool CefCurrentlyOn(CefThreadId threadId) {
  return CurrentThreadRole() == static_cast<int>(threadId);
}

bool CefPostTask(CefThreadId threadId, CefRefPtr<CefTask> task) {
  return CefPostDelayedTask(threadId, task, 0);
}

bool CefPostDelayedTask(CefThreadId threadId,
                        CefRefPtr<CefTask> task,
                        int64 delay_ms) {
  if (!task)
    return false;
  return PostTo(threadId, [task]() { task->Execute(); }, delay_ms);
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForCurrentThread() {
  int role = CurrentThreadRole();
  if (role < 0 || !IsKnownThread(static_cast<CefThreadId>(role)))
    return nullptr;
  return new TaskRunnerImpl(static_cast<CefThreadId>(role));
}

CefRefPtr<CefTaskRunner> CefTaskRunner::GetForThread(CefThreadId threadId) {
  if (!IsKnownThread(threadId))
    return nullptr;
  return new TaskRunnerImpl(threadId);
}
