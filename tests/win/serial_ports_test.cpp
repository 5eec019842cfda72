// How the system's serial-port list is read: port names from the device map, device names
// without the port they already name.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "app/app_win32.h"
#include "bus/search_failure.h"
#include "common/case_name.h"
#include "platform/serial_ports_win32.h"
#include "platform/unique_handle_win32.h"

namespace quorvel {
namespace {

using test::PrintTo;

// One row for ComPortNumber: text is the whole port name handed in, and number is the value
// expected back.
struct NumberCase {
  const char* name;
  std::wstring text;
  int number;  // 0: no port
};

class ComPortNumberTest : public ::testing::TestWithParam<NumberCase> {};

// Zero doubles as the refusal, so COM0 and a text that is no port name give the same result.
TEST_P(ComPortNumberTest, TakesCom1ToCom255WithoutLeadingZeros) {
  EXPECT_EQ(ComPortNumber(GetParam().text), GetParam().number);
}

// The rows sit on both sides of each limit: COM255 is taken and COM256 gives 0. COM012 is refused
// although its digits would read as 12, and COM1A shows that digits followed by something else do
// not count as a number. Case does not matter: com9 gives 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortNumberTest,
    ::testing::Values(NumberCase{"One", L"COM1", 1}, NumberCase{"LowerCase", L"com9", 9},
                      NumberCase{"UsbAdapter", L"COM12", 12}, NumberCase{"Hundred", L"COM100", 100},
                      NumberCase{"Highest", L"Com255", 255},
                      NumberCase{"AboveHighest", L"COM256", 0},
                      NumberCase{"FourDigits", L"COM1000", 0}, NumberCase{"Zero", L"COM0", 0},
                      NumberCase{"LeadingZero", L"COM012", 0}, NumberCase{"NoNumber", L"COM", 0},
                      NumberCase{"NotDecimal", L"COM1A", 0}, NumberCase{"Printer", L"LPT1", 0},
                      NumberCase{"Empty", L"", 0}),
    test::CaseName());

// shown is the text expected back: friendlyName without its ending, or friendlyName unchanged when
// the ending must stay.
struct SuffixCase {
  const char* name;
  std::wstring friendlyName;
  int number;
  std::wstring shown;
};

class WithoutPortSuffixTest : public ::testing::TestWithParam<SuffixCase> {};

// The number decides, not the shape of the ending: " (COM3)" goes for port 3, together with the
// space before it.
TEST_P(WithoutPortSuffixTest, DropsOnlyTheSuffixNamingThisPort) {
  EXPECT_EQ(WithoutPortSuffix(GetParam().friendlyName, GetParam().number), GetParam().shown);
}

// AnotherPort asks for port 2 on a name ending in COM12, so comparing just the last digit would
// wrongly cut it. OnlyTheSuffix keeps its text, since cutting it would leave an empty name.
INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutPortSuffixTest,
    ::testing::Values(SuffixCase{"Latin", L"USB Serial Port (COM3)", 3, L"USB Serial Port"},
                      SuffixCase{"JapaneseOnCom200", L"USB シリアル ポート (COM200)", 200,
                                 L"USB シリアル ポート"},
                      SuffixCase{"AnotherPort", L"USB 串行端口 (COM12)", 2,
                                 L"USB 串行端口 (COM12)"},
                      SuffixCase{"NoSuffix", L"USB 串行端口", 5, L"USB 串行端口"},
                      SuffixCase{"OnlyTheSuffix", L" (COM7)", 7, L" (COM7)"}),
    test::CaseName());

struct AccessCase {
  const char* name;
  unsigned long error;
  PortAccess access;
};

class PortAccessOfTest : public ::testing::TestWithParam<AccessCase> {};

// PortAccessOf maps a Windows error code to the answer the look gives. Missing and InUse lead the
// user to different remedies, so a code that proves neither has to come out as Failed.
TEST_P(PortAccessOfTest, TellsAPulledOutAdapterFromAHeldPortAndOtherErrors) {
  EXPECT_EQ(PortAccessOf(GetParam().error), GetParam().access);
}

// Both access denied and a sharing violation count as InUse. ERROR_DEVICE_NOT_CONNECTED is Failed,
// not Missing, despite its name.
INSTANTIATE_TEST_SUITE_P(
    Cases, PortAccessOfTest,
    ::testing::Values(AccessCase{"Opens", ERROR_SUCCESS, PortAccess::Opens},
                      AccessCase{"NoSuchName", ERROR_FILE_NOT_FOUND, PortAccess::Missing},
                      AccessCase{"NoSuchPath", ERROR_PATH_NOT_FOUND, PortAccess::Missing},
                      AccessCase{"DeviceRemoved", ERROR_DEVICE_REMOVED, PortAccess::Missing},
                      AccessCase{"NoSuchDevice", 433, PortAccess::Missing},
                      AccessCase{"DeviceGone", ERROR_DEV_NOT_EXIST, PortAccess::Missing},
                      AccessCase{"SerialDriverHeld", ERROR_ACCESS_DENIED, PortAccess::InUse},
                      AccessCase{"OtherDeviceHeld", ERROR_SHARING_VIOLATION, PortAccess::InUse},
                      AccessCase{"NotFunctioning", ERROR_GEN_FAILURE, PortAccess::Failed},
                      AccessCase{"DeviceTimedOut", ERROR_SEM_TIMEOUT, PortAccess::Failed},
                      AccessCase{"NotConnected", ERROR_DEVICE_NOT_CONNECTED, PortAccess::Failed},
                      AccessCase{"Busy", ERROR_BUSY, PortAccess::Failed}),
    test::CaseName());

// Opens that never come back, on threads of their own, until the test lets them.
class HangingPorts final : public SerialPortList {
 public:
  // Manual reset and initially unset: once signalled it stays so, which releases every waiting
  // thread, however many opens were started.
  HangingPorts() : release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  // Runs before release_ closes its handle, so the threads are woken while the event is still open
  // here.
  ~HangingPorts() override { SetEvent(release_.Get()); }
  std::vector<SerialPort> Present() override { return {}; }
  PortCheck TryOpen(int) override { return {}; }
  std::unique_ptr<PendingOpen> StartOpen(int) override {
    // The thread keeps its own handle: it may end after this list.
    HANDLE release = nullptr;
    // A duplicate refers to the same event but is closed separately, so closing release_ does not
    // invalidate the handle the thread waits on.
    DuplicateHandle(GetCurrentProcess(), release_.Get(), GetCurrentProcess(), &release, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return OpenOnThread([release] {
      // The thread owns the duplicate from here and closes it when the wait ends.
      const UniqueHandle owned(release);
      WaitForSingleObject(owned.Get(), INFINITE);
      return PortCheck{};
    });
  }

 private:
  UniqueHandle release_;
};

std::atomic<bool> messageHandled = false;

// Runs on the thread that created the window, and for a posted message only when that thread
// dispatches it. The flag therefore proves that messages were pumped.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    messageHandled = true;
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

DWORD WINAPI PostLater(void* target) {
  // Long enough for the look to have begun, and well inside its 1500 ms bound.
  Sleep(300);
  PostMessageW(static_cast<HWND>(target), WM_APP, 0, 0);
  return 0;
}

// The look at a port whose open hangs (a Bluetooth port connecting) answers the window meanwhile
// and gives up at its bound; the open's thread is left to end on its own.
TEST(LookAtPortOnWindows, AnswersTheWindowWhileAnOpenHangsAndGivesUpAtItsBound) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = CountingProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"QuorvelLookTest";
  RegisterClassW(&windowClass);
  // A message-only window is never shown but still receives posted messages, which is all the test
  // needs.
  HWND window = CreateWindowW(L"QuorvelLookTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);
  messageHandled = false;
  // Posted from another thread while the look waits, as a click lands.
  const UniqueHandle poster(CreateThread(nullptr, 0, PostLater, window, 0, nullptr));
  HangingPorts ports;
  Win32EventPump pump;
  PortLookLimits limits;
  // With the post at about 300 ms and the bound at 1500 ms, the message falls due while the open
  // is still hanging.
  limits.openBoundMs = 1500;

  const PortCheck check = LookAtPort(ports, 7, pump, limits);
  // Read at once, so that it covers just the messages dispatched inside LookAtPort.
  const bool handledDuringTheLook = messageHandled;

  EXPECT_EQ(check.access, PortAccess::NoAnswer);
  EXPECT_TRUE(handledDuringTheLook);
  // The poster must have finished before the window goes, as it still uses the handle.
  WaitForSingleObject(poster.Get(), INFINITE);
  DestroyWindow(window);
}

}  // namespace
}  // namespace quorvel
