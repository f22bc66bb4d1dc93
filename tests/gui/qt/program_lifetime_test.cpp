#include "gui/qt/program_lifetime.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/data_location.hpp"
#include "main_window_fixture.hpp"
#include "qt_test_support.hpp"

namespace ostrel::testing {
namespace {

// The program's event loop with the window, ended as the program ends.
class ProgramLifetimeTest : public MainWindowTest {
 protected:
  ProgramLifetimeTest() : lifetime_(*qApp, window_) {}

  // Runs the event loop until the program ends; `start` runs in it first.
  // A loop that does not end fails the test rather than hanging it.
  void RunProgram(std::function<void()> start) {
    QTimer::singleShot(0, qApp, std::move(start));
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      ADD_FAILURE() << "the program did not end";
      QCoreApplication::exit(1);
    });
    guard.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
  }

  std::size_t Saves() const { return log_.Starting("settings.Save").size(); }

  ProgramLifetime lifetime_;
};

TEST_F(ProgramLifetimeTest, ExitInTheMenuEndsTheProgramAfterOneSave) {
  LoadAndShow();
  log_.Clear();
  RunProgram([this] {
    OnNextPopup([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_X); });
    QTest::mousePress(Viewport(), Qt::RightButton, {}, EmptyPoint());
    QTest::mouseRelease(Viewport(), Qt::RightButton, {}, EmptyPoint());
  });
  EXPECT_TRUE(window_.unloaded());
  EXPECT_EQ(Saves(), 5u);
}

TEST_F(ProgramLifetimeTest, TheWindowManagersCloseEndsTheProgram) {
  LoadAndShow();
  log_.Clear();
  RunProgram([this] { window_.close(); });
  EXPECT_TRUE(window_.unloaded());
  EXPECT_EQ(Saves(), 5u);
}

TEST_F(ProgramLifetimeTest, AQuitFromElsewhereStillUnloadsTheWindowOnce) {
  LoadAndShow();
  log_.Clear();
  RunProgram([] { QCoreApplication::quit(); });
  EXPECT_TRUE(window_.unloaded());
  EXPECT_EQ(Saves(), 5u);
}

TEST_F(ProgramLifetimeTest, ATerminationSignalClosesTheWindowTheOrderlyWay) {
  LoadAndShow();
  lifetime_.HandleTerminationSignals();
  log_.Clear();
  RunProgram([] { std::raise(SIGTERM); });
  EXPECT_TRUE(window_.unloaded());
  EXPECT_EQ(Saves(), 5u);
}

TEST_F(ProgramLifetimeTest, ASessionEndIsRefusedWhileTheUnloadHandlerKeepsTheWindow) {
  LoadAndShow();
  rig_.files.Fail(FileOp::Replace);                 // the file cannot be saved
  services_.message_answers.push_back(Answer::No);  // keep the window
  EXPECT_FALSE(lifetime_.CloseForEnd());
  EXPECT_TRUE(window_.isVisible());
  services_.message_answers.push_back(Answer::Yes);
  EXPECT_TRUE(lifetime_.CloseForEnd());
  EXPECT_FALSE(window_.isVisible());
  EXPECT_TRUE(lifetime_.CloseForEnd()) << "once gone, it stays gone";
}

// The built program itself in a sandbox: a copy of it in a folder of its
// own, a home of its own, the offscreen platform (where a message box waits
// for an answer that never comes).
class ProgramProcess {
 public:
  ProgramProcess() {
    std::filesystem::create_directories(app_dir());
    std::filesystem::create_directories(config_dir());
    std::filesystem::create_directories(dir_ / "data");
    std::filesystem::create_directory(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    std::filesystem::copy_file(OSTREL_PROGRAM, app_dir() / "Ostrel");
  }
  ~ProgramProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  std::filesystem::path app_dir() const { return dir_ / "app"; }
  std::filesystem::path config_dir() const { return dir_ / "home" / ".config"; }
  // Where the program will look for its address file, as it decides.
  std::filesystem::path AddressFile() const {
    return FindDataLocation(
               {app_dir(), OSTREL_SYSTEM_INSTALL != 0, (dir_ / "data").string(), (dir_ / "home").string()},
               [](const std::filesystem::path& p) { return std::filesystem::is_regular_file(p); })
        .file;
  }

  void Start() {
    const std::string program = (app_dir() / "Ostrel").string();
    std::vector<std::string> environment = {"HOME=" + (dir_ / "home").string(),
                                            "XDG_CONFIG_HOME=" + config_dir().string(),
                                            "XDG_DATA_HOME=" + (dir_ / "data").string(),
                                            "XDG_RUNTIME_DIR=" + (dir_ / "run").string(),
                                            "QT_QPA_PLATFORM=offscreen",
                                            "QT_QPA_PLATFORMTHEME=",
                                            "LC_ALL=C.UTF-8"};
    if (const char* path = std::getenv("PATH")) environment.push_back(std::string("PATH=") + path);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = program;
    char* argv[] = {arg0.data(), nullptr};
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::execve(program.c_str(), argv, envp.data());
      ::_exit(127);
    }
  }

  // Waits until the program's main thread waits for events (an event loop
  // runs: the message box's, or the window's). False when it never does.
  bool WaitForEventLoop() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const std::string syscall_file = "/proc/" + std::to_string(pid_) + "/syscall";
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(syscall_file);
      long number = -1;
      if (in >> number) {
#ifdef SYS_poll
        if (number == SYS_poll) return true;
#endif
        if (number == SYS_ppoll) return true;
      }
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  void Signal(int signal) const { ::kill(pid_, signal); }

  // The wait status once the program has ended; none when it is still
  // running after a generous while (it is then killed).
  std::optional<int> WaitForEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return status_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid_ < 0) return status_;
    return std::nullopt;
  }

 private:
  Sandbox dir_;
  pid_t pid_ = -1;
  int status_ = 0;
};

// A termination signal before the start is over ends the program as if it
// were not caught, and writes nothing; once the window runs, it closes the
// window the orderly way, which saves.
TEST(ProgramEndTest, ATerminationSignalEndsTheProgramAtEveryStageOfItsLife) {
  const std::string kFile = "Name,http://example.com/,Category,Comment\r\n";
  struct Case {
    const char* stage;
    bool file_readable;  // else Address.adr is a folder: the start shows a message box
    int signal;
  };
  for (const Case& c : {Case{"in the message box of the start", false, SIGTERM},
                        Case{"in the message box of the start", false, SIGHUP},
                        Case{"in the message box of the start", false, SIGINT},
                        Case{"while the window runs", true, SIGTERM}}) {
    SCOPED_TRACE(std::string(c.stage) + ", signal " + std::to_string(c.signal));
    ProgramProcess program;
    const std::filesystem::path file = program.AddressFile();
    std::filesystem::create_directories(file.parent_path());
    if (c.file_readable) {
      WriteBytes(file, kFile);
    } else {
      std::filesystem::create_directory(file);
    }
    program.Start();
    ASSERT_TRUE(program.WaitForEventLoop()) << "the program never waited for events";
    program.Signal(c.signal);
    const std::optional<int> status = program.WaitForEnd();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    if (c.file_readable) {
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
      EXPECT_EQ(ReadBytes(file), kFile);
      EXPECT_FALSE(std::filesystem::is_empty(program.config_dir())) << "the settings were not saved";
    } else {
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.signal) << "wait status " << *status;
      EXPECT_TRUE(std::filesystem::is_directory(file));
      EXPECT_TRUE(std::filesystem::is_empty(file));
      EXPECT_TRUE(std::filesystem::is_empty(program.config_dir())) << "the settings were written";
    }
  }
}

}  // namespace
}  // namespace ostrel::testing
