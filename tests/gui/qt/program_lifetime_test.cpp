#include "gui/qt/program_lifetime.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <csignal>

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
  log_.Clear();
  RunProgram([] { std::raise(SIGTERM); });
  EXPECT_TRUE(window_.unloaded());
  EXPECT_EQ(Saves(), 5u);
}

TEST_F(ProgramLifetimeTest, ASessionEndIsRefusedWhileTheUnloadHandlerKeepsTheWindow) {
  LoadAndShow();
  WriteBytes(dir_ / "Address.adr", "changed,by,someone,else\r\n");
  services_.message_answers.push_back(Answer::No);  // keep the window
  EXPECT_FALSE(lifetime_.CloseForEnd());
  EXPECT_TRUE(window_.isVisible());
  services_.message_answers.push_back(Answer::Yes);
  EXPECT_TRUE(lifetime_.CloseForEnd());
  EXPECT_FALSE(window_.isVisible());
  EXPECT_TRUE(lifetime_.CloseForEnd()) << "once gone, it stays gone";
}

}  // namespace
}  // namespace ostrel::testing
