#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/ports/message_box.hpp"

namespace ostrel {

// A modal QMessageBox for the request, its default button the one Enter
// presses. Without a title it shows `app_title`. A question closed by
// Escape or its close box answers No.
Answer ShowMessageBox(QWidget* owner, const QString& app_title, const MessageRequest& request);

// The message box service of a program whose application title is
// `app_title`: kOstrelTitle for Ostrel, kUnRegTitle for the remover.
class QtMessageBox final : public MessageBoxService {
 public:
  explicit QtMessageBox(QString app_title, QWidget* owner = nullptr);
  // The window the boxes stay above; none in the remover.
  void SetOwner(QWidget* owner) { owner_ = owner; }
  const QString& AppTitle() const { return app_title_; }

  Answer MessageBox(const MessageRequest& request) override;

 private:
  QString app_title_;
  QPointer<QWidget> owner_;
};

}  // namespace ostrel
