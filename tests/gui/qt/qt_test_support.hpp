#pragma once

#include <QMenu>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

namespace ostrel::testing {

// Modal dialogs and menus run their own event loop inside the call that
// opens them. These schedule what the user does there: the action runs on
// the first modal widget (or popup menu) that is open once the loop runs.
// If none opens, the test fails and the action is not run.
void OnNextModal(std::function<void(QWidget*)> action);
void OnNextPopup(std::function<void(QMenu*)> action);

// Waits until the widget's window is active (keys go to it).
void Activate(QWidget& widget);

std::string Utf8(const QString& text);

}  // namespace ostrel::testing
