// Login window objects' blocks: whichever of its operator new forms made a
// window, its block stays parked once the window is freed, no later window
// gets its address, and it goes back to the heap after later windows went.
#include <afxdialogex.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>

#include "windows/BrowserDlg.h"

// From the unit built with _DEBUG and DEBUG_NEW.
BrowserDlg* NewLoginWindowThroughDebugNew();

namespace {

std::atomic<const void*> g_watchedBlock{nullptr};
std::atomic<int> g_watchedGivenBack{0};

void NoteGivenBack(void* block) {
  const void* expected = block;
  if (block != nullptr && g_watchedBlock.compare_exchange_strong(expected, nullptr))
    g_watchedGivenBack.fetch_add(1);
}

}  // namespace

// This program's operator delete, so a test sees a block go back to the
// heap. Blocks come from operator new, which uses malloc.
void operator delete(void* block) noexcept {
  NoteGivenBack(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
  NoteGivenBack(block);
  std::free(block);
}

namespace {

const int kMostLaterWindows = 1000;

void Watch(const void* block) {
  g_watchedGivenBack.store(0);
  g_watchedBlock.store(block);
}

// Frees `block` with `free`, then makes and frees later windows, the forms
// taking turns, until the block goes back. Every later window is checked
// for the parked address.
void ExpectParkedUntilLaterWindowsGo(void* block, const std::function<void(void*)>& free) {
  ASSERT_NE(block, nullptr);
  Watch(block);
  free(block);
  EXPECT_EQ(g_watchedGivenBack.load(), 0) << "freed straight back to the heap";

  int later = 0;
  while (g_watchedGivenBack.load() == 0 && later < kMostLaterWindows) {
    BrowserDlg* next = later % 3 == 0   ? new BrowserDlg
                       : later % 3 == 1 ? new (__FILE__, __LINE__) BrowserDlg
                                        : NewLoginWindowThroughDebugNew();
    ASSERT_NE(static_cast<void*>(next), block) << "a later window took the parked block";
    delete next;
    ++later;
  }
  EXPECT_EQ(g_watchedGivenBack.load(), 1) << "still parked after " << later << " later windows";
  g_watchedBlock.store(nullptr);
}

TEST(LoginWindowBlocks, APlainNewWindowIsParked) {
  BrowserDlg* window = new BrowserDlg;
  ExpectParkedUntilLaterWindowsGo(window, [](void* w) { delete static_cast<BrowserDlg*>(w); });
}

TEST(LoginWindowBlocks, AWindowFromTheFileAndLineFormIsParked) {
  BrowserDlg* window = new (__FILE__, __LINE__) BrowserDlg;
  ExpectParkedUntilLaterWindowsGo(window, [](void* w) { delete static_cast<BrowserDlg*>(w); });
}

TEST(LoginWindowBlocks, AWindowFromDebugNewIsParked) {
  BrowserDlg* window = NewLoginWindowThroughDebugNew();
  ExpectParkedUntilLaterWindowsGo(window, [](void* w) { delete static_cast<BrowserDlg*>(w); });
}

// What a file-and-line new does with its block when the window fails to
// build: the block is parked as a freed window's is.
TEST(LoginWindowBlocks, TheFileAndLineDeleteParksTheBlock) {
  void* block = BrowserDlg::operator new(sizeof(BrowserDlg), __FILE__, __LINE__);
  ExpectParkedUntilLaterWindowsGo(
      block, [](void* b) { BrowserDlg::operator delete(b, __FILE__, __LINE__); });
}

// A window built in another's storage leaves it there: that storage is not
// the class's to park or give back.
TEST(LoginWindowBlocks, AWindowBuiltInPlaceLeavesItsStorageAlone) {
  alignas(BrowserDlg) static unsigned char storage[sizeof(BrowserDlg)];
  BrowserDlg* window = new (storage) BrowserDlg;
  ASSERT_EQ(static_cast<void*>(window), static_cast<void*>(storage));
  EXPECT_TRUE(window->IsKindOf(RUNTIME_CLASS(CDialogEx)));
  Watch(storage);
  window->~BrowserDlg();
  // As a failed build in place would call it.
  BrowserDlg::operator delete(storage, storage);

  // More windows come and go than are ever parked; the storage is not among
  // the blocks they push back to the heap.
  for (int i = 0; i < 100; ++i)
    delete new BrowserDlg;
  EXPECT_EQ(g_watchedGivenBack.load(), 0);
  g_watchedBlock.store(nullptr);
}

}  // namespace
