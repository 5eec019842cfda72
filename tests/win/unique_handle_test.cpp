// The one owner of a kernel handle: it closes what it holds, exactly once, and only that.
#include <gtest/gtest.h>

#include <utility>

#include "platform/unique_handle_win32.h"

namespace quorvel {
namespace {

// Each call makes a new unnamed event, so two results never share a handle; the caller must see
// that it gets closed.
HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// The query fails on a closed handle, and `flags` is only there to receive its output. Ask before
// opening anything else, since Windows may reuse a closed handle's value.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return GetHandleInformation(handle, &flags) != FALSE;
}

TEST(UniqueHandle, ClosesWhatItHoldsWhenItGoes) {
  HANDLE event = NewEvent();
  ASSERT_NE(event, nullptr);
  {
    const UniqueHandle owner(event);
    EXPECT_TRUE(owner);
    EXPECT_EQ(owner.Get(), event);
    EXPECT_TRUE(IsOpen(event));
  }
  EXPECT_FALSE(IsOpen(event));
}

TEST(UniqueHandle, BothWaysOfSayingNoHandleHoldNone) {
  // Win32 calls differ on failure: CreateEventW returns null, CreateFileW INVALID_HANDLE_VALUE.
  // Get() must give null for both.
  for (HANDLE none : {HANDLE{nullptr}, INVALID_HANDLE_VALUE}) {
    const UniqueHandle owner(none);
    EXPECT_FALSE(owner);
    EXPECT_EQ(owner.Get(), nullptr);
  }
  // A file that cannot be opened is simply none.
  const UniqueHandle missing(CreateFileW(L"C:\\no-such-folder-of-quorvel\\file", GENERIC_READ, 0,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(missing);
}

TEST(UniqueHandle, AMoveHandsTheHandleOnAndClosesWhatTheTargetHeld) {
  HANDLE first = NewEvent();
  HANDLE second = NewEvent();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  UniqueHandle from(first);
  UniqueHandle to(second);
  // `to` already owns `second`, so the assignment must close it or it would leak.
  to = std::move(from);
  EXPECT_FALSE(from);
  EXPECT_EQ(to.Get(), first);
  EXPECT_FALSE(IsOpen(second));
  EXPECT_TRUE(IsOpen(first));

  const UniqueHandle constructed(std::move(to));
  EXPECT_FALSE(to);
  EXPECT_EQ(constructed.Get(), first);
  EXPECT_TRUE(IsOpen(first));
}

TEST(UniqueHandle, ResetClosesAtOnceAndReleaseHandsOverWithoutClosing) {
  HANDLE event = NewEvent();
  ASSERT_NE(event, nullptr);
  UniqueHandle owner(event);
  owner.Reset();
  EXPECT_FALSE(owner);
  EXPECT_FALSE(IsOpen(event));

  // Made only after the check on `event`, whose value the new handle might take.
  HANDLE kept = NewEvent();
  ASSERT_NE(kept, nullptr);
  owner.Reset(kept);
  EXPECT_EQ(owner.Release(), kept);
  EXPECT_FALSE(owner);
  EXPECT_TRUE(IsOpen(kept));
  // After Release() no owner is left to close it.
  CloseHandle(kept);
}

}  // namespace
}  // namespace quorvel
