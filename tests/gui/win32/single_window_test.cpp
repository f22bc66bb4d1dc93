// Ostrel.exe itself, started twice: a second start on the same Address.adr
// brings the first window back to the front and ends with exit code 0;
// copies in different folders run side by side; a copy that was killed
// leaves nothing that blocks the next start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "support/sandbox.hpp"
#include "system/system_services.hpp"
#include "win32_test_support.hpp"

namespace ostrel::testing {
namespace {

// Waits (bounded) for the condition itself.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// One Ostrel.exe process, copied into a folder of its own with its
// Address.adr; ended (and waited for) when the test is done with it.
class OstrelProcess {
 public:
  explicit OstrelProcess(const std::filesystem::path& folder) : exe_(folder / "Ostrel.exe") {
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(exe_)) std::filesystem::copy_file(ExecutableDirectory() / "Ostrel.exe", exe_);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring command = L"\"" + exe_.wstring() + L"\"";
    started_ = CreateProcessW(exe_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder.c_str(), &startup, &info_) != 0;
  }
  ~OstrelProcess() {
    if (!started_) return;
    if (Running()) {
      TerminateProcess(info_.hProcess, 9);
      WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  OstrelProcess(const OstrelProcess&) = delete;
  OstrelProcess& operator=(const OstrelProcess&) = delete;

  bool started() const { return started_; }
  bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  // The exit code once it ended within the limit, or -1.
  long EndsWith(std::chrono::seconds limit = std::chrono::seconds(30)) const {
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limit.count() * 1000)) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<long>(code);
  }
  // Its visible top-level window, or nullptr.
  HWND Window() const {
    struct Search {
      DWORD pid;
      HWND found;
    } search{info_.dwProcessId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto* s = reinterpret_cast<Search*>(data);
          DWORD pid = 0;
          GetWindowThreadProcessId(window, &pid);
          if (pid != s->pid || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr) return TRUE;
          s->found = window;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  void Kill() {
    TerminateProcess(info_.hProcess, 9);
    WaitForSingleObject(info_.hProcess, 10000);
  }

 private:
  std::filesystem::path exe_;
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

class SingleWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The programs keep their placement under the real key: it is removed
    // again when it was not there before.
    HKEY key = nullptr;
    had_settings_ = RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tamsarin", 0, KEY_READ, &key) == ERROR_SUCCESS;
    if (key != nullptr) RegCloseKey(key);
  }
  void TearDown() override {
    if (!had_settings_) RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tamsarin");
  }

  Sandbox sandbox_;
  bool had_settings_ = false;
};

TEST_F(SingleWindowTest, ASecondStartOnTheSameFileShowsTheFirstWindowAndEnds) {
  const auto folder = sandbox_ / "portable";
  std::filesystem::create_directories(folder);
  WriteBytes(folder / "Address.adr", "a,http://a/,,\r\n");
  OstrelProcess first(folder);
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(WaitUntil([&] { return first.Window() != nullptr; })) << "the first copy shows no window";
  const HWND window = first.Window();

  // Minimised, and another window in the foreground.
  ShowWindow(window, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return IsIconic(window) != 0; }));
  const HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr,
                                     nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other; }));

  OstrelProcess second(folder);
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.EndsWith(), 0) << "the second start ends with exit code 0";
  EXPECT_TRUE(first.Running());
  EXPECT_TRUE(WaitUntil([&] { return !IsIconic(window) && GetForegroundWindow() == window; }))
      << "the first window is restored and in the foreground";
  EXPECT_EQ(first.Window(), window) << "still the one window";
  DestroyWindow(other);

  PostMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.EndsWith(), 0);
  EXPECT_EQ(ReadBytes(folder / "Address.adr"), "a,http://a/,,\r\n");
}

TEST_F(SingleWindowTest, CopiesInDifferentFoldersRunSideBySide) {
  OstrelProcess a(sandbox_ / "a");
  ASSERT_TRUE(WaitUntil([&] { return a.Window() != nullptr; }));
  OstrelProcess b(sandbox_ / "b");
  EXPECT_TRUE(WaitUntil([&] { return b.Window() != nullptr; })) << "the copy in another folder shows its window";
  EXPECT_TRUE(a.Running());
  EXPECT_TRUE(b.Running());
  PostMessageW(a.Window(), WM_CLOSE, 0, 0);
  PostMessageW(b.Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(a.EndsWith(), 0);
  EXPECT_EQ(b.EndsWith(), 0);
}

TEST_F(SingleWindowTest, ACopyThatWasKilledLeavesNothingThatBlocks) {
  const auto folder = sandbox_ / "portable";
  OstrelProcess killed(folder);
  ASSERT_TRUE(WaitUntil([&] { return killed.Window() != nullptr; }));
  killed.Kill();
  OstrelProcess next(folder);
  EXPECT_TRUE(WaitUntil([&] { return next.Window() != nullptr; })) << "the next start opens its window";
  EXPECT_TRUE(next.Running());
  PostMessageW(next.Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(next.EndsWith(), 0);
}

}  // namespace
}  // namespace ostrel::testing
