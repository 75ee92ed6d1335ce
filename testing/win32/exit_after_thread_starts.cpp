// Linked into every cross-built test program: the program's end waits until
// every thread of the process has started.
//
// Under 32-bit Wine a process that ends while one of its threads is still
// starting can die of a segmentation fault after its last line of output:
// the ending process stops its other threads with a signal, and a thread
// that has not yet set up its signal handling cannot take it. Google Test
// starts such a thread in every test program (it watches the main thread, to
// free that thread's per-thread data when it ends), and a short test
// program's main returns a few milliseconds later; on a busy machine the
// watcher has not started by then.
//
// A thread counts as started once it runs this program's thread-attach
// callback, which Windows runs in every new thread before the thread's own
// code. At exit the threads of the process are listed and the program waits
// until each one has started or ended.
#include <windows.h>
#include <tlhelp32.h>
#include <cstdio>

namespace {

// The threads that have started and not yet ended, by id; 0 is a free slot.
constexpr int kMaxStarted = 1024;
SRWLOCK g_lock = SRWLOCK_INIT;
DWORD g_started[kMaxStarted];
// More threads were running at once than the table holds: which of them
// have started is not known, and the end does not wait.
bool g_overflow = false;

// The main thread comes with DLL_PROCESS_ATTACH, every later thread with
// DLL_THREAD_ATTACH; both end with DLL_THREAD_DETACH.
void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID) {
  const bool attach = reason == DLL_PROCESS_ATTACH || reason == DLL_THREAD_ATTACH;
  if (!attach && reason != DLL_THREAD_DETACH) return;
  const DWORD self = GetCurrentThreadId();
  const DWORD from = attach ? 0 : self;
  const DWORD to = attach ? self : 0;
  AcquireSRWLockExclusive(&g_lock);
  int slot = 0;
  while (slot < kMaxStarted && g_started[slot] != from) ++slot;
  if (slot < kMaxStarted) {
    g_started[slot] = to;
  } else if (attach) {
    g_overflow = true;
  }
  ReleaseSRWLockExclusive(&g_lock);
}

// The loader calls the callbacks listed between the C runtime's .CRT$XLA
// and .CRT$XLZ for every thread of the program.
__attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK g_threadEventCallback = OnThreadEvent;

bool HasStarted(DWORD thread) {
  AcquireSRWLockShared(&g_lock);
  bool started = g_overflow;
  for (int slot = 0; slot < kMaxStarted && !started; ++slot) started = g_started[slot] == thread;
  ReleaseSRWLockShared(&g_lock);
  return started;
}

// Whether every other thread of the process has started; true also when the
// threads cannot be listed.
bool EveryThreadStarted() {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return true;
  const DWORD process = GetCurrentProcessId();
  const DWORD self = GetCurrentThreadId();
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  bool all = true;
  for (BOOL more = Thread32First(snapshot, &entry); more && all; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) all = HasStarted(entry.th32ThreadID);
    entry.dwSize = sizeof(entry);
  }
  CloseHandle(snapshot);
  return all;
}

// Runs as the program ends (after main returns or exit is called), before
// the process stops its threads. A thread that cannot start within the
// limit (one created suspended and never resumed) does not hold the end up
// for longer.
struct WaitForThreadStartsAtExit {
  ~WaitForThreadStartsAtExit() {
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!EveryThreadStarted()) {
      if (GetTickCount64() > end) {
        std::fprintf(stderr, "A thread of this program had not started 10 s after its end began\n");
        return;
      }
      Sleep(1);
    }
  }
} g_waitAtExit;

}  // namespace
