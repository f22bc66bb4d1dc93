/*
 * Lets a test act inside dialogs and menus that block their caller: a timer keeps firing in the
 * nested event loop, finds the open widget and runs the test's action on it.
 */
#include "qt_test_support.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <memory>
#include <utility>

namespace ostrel::testing {

namespace {

// Polls the event loop for a widget to appear; gives up after many rounds,
// so that a dialog that never opens fails the test instead of hanging it.
void WhenOpen(std::function<QWidget*()> find, std::function<void(QWidget*)> action, const char* what) {
  auto* timer = new QTimer;
  // Shared, because the lambda's own captures are const and the count must last between timeouts.
  auto rounds = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout,
                   [timer, rounds, find = std::move(find), action = std::move(action), what] {
                     QWidget* widget = find();
                     if (widget != nullptr && widget->isVisible()) {
                       // Stopped before the action runs, since the action may spin an event loop
                       // and would otherwise be called again. Deletion is deferred because the
                       // timer is still emitting.
                       timer->stop();
                       timer->deleteLater();
                       action(widget);
                       return;
                     }
                     // At 10 ms a round, 500 rounds are about five seconds.
                     if (++*rounds > 500) {
                       timer->stop();
                       timer->deleteLater();
                       ADD_FAILURE() << "no " << what << " opened";
                     }
                   });
  timer->start(10);
}

}  // namespace

void OnNextModal(std::function<void(QWidget*)> action) {
  WhenOpen([] { return QApplication::activeModalWidget(); }, std::move(action), "modal dialog");
}

void OnNextPopup(std::function<void(QMenu*)> action) {
  WhenOpen([] { return QApplication::activePopupWidget(); },
           [action = std::move(action)](QWidget* widget) {
             auto* menu = qobject_cast<QMenu*>(widget);
             if (menu == nullptr) {
               ADD_FAILURE() << "the popup is not a menu";
               // Closed so that the blocked caller can return.
               widget->close();
               return;
             }
             action(menu);
           },
           "popup menu");
}

void Activate(QWidget& widget) {
  QWidget* window = widget.window();
  window->activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(window));
}

std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace ostrel::testing
