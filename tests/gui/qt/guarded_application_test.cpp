// The Qt program's event edge: an exception that a slot lets through is
// told in a message box, and the event loop goes on. The program's own
// application class runs the events, so this suite has a main of its own.
#include "gui/qt/guarded_application.hpp"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <new>
#include <stdexcept>

#include "app/main_window_texts.hpp"
#include "app/data/program_titles.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "qt_test_support.hpp"

namespace ostrel {
namespace {

TEST(GuardedApplicationTest, AnExceptionThrownInASlotIsToldAndTheProgramGoesOn) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    std::u16string_view told;
  };
  const Case cases[] = {
      {"bad_alloc", [] { throw std::bad_alloc(); }, kOutOfMemoryInHandler},
      {"runtime_error", [] { throw std::runtime_error("a slot failed"); }, kFailedInHandler},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("run"), &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int runs = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
      if (++runs == 1) c.fail();
    });
    QString told, title;
    testing::OnNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      told = box->text();
      title = box->windowTitle();
      box->button(QMessageBox::Ok)->click();
    });

    QTest::mouseClick(button, Qt::LeftButton);

    EXPECT_EQ(testing::Utf8(told), testing::Utf8(ToQString(c.told)));
    EXPECT_EQ(testing::Utf8(title), testing::Utf8(ToQString(kOstrelTitle)));
    // The program goes on: its window is there and the next click runs.
    EXPECT_TRUE(window.isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
  }
}

}  // namespace
}  // namespace ostrel

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("QT_QPA_PLATFORMTHEME");
  ::testing::InitGoogleTest(&argc, argv);
  ostrel::GuardedApplication app(argc, argv);
  QApplication::setApplicationName(ostrel::ToQString(ostrel::kOstrelTitle));
  return RUN_ALL_TESTS();
}
