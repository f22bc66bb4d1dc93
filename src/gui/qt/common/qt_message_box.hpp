#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <string_view>

#include "app/ports/message_box.hpp"

namespace ostrel {

// A modal QMessageBox for flags in the Windows convention: the icon from the
// 0xF0 bits (0x40 information), the buttons from the 0x0F bits (0 OK, 4 Yes
// and No), the first button the default unless 0x100 asks for the second.
// Without a title it shows `app_title`. Returns kIdOk, kIdYes or kIdNo (and
// kIdNo when a Yes/No box is closed by Escape or its close box).
int ShowMessageBox(QWidget* owner, const QString& app_title, std::u16string_view text, int flags,
                   std::optional<std::u16string_view> title);

// The message box service of a program whose application title is
// `app_title`: "Tamsarin" for Ostrel, "OstrelUnReg" for the remover.
class QtMessageBox final : public MessageBoxService {
 public:
  explicit QtMessageBox(QString app_title, QWidget* owner = nullptr);
  // The window the boxes stay above; none in the remover.
  void SetOwner(QWidget* owner) { owner_ = owner; }
  const QString& AppTitle() const { return app_title_; }

  int MessageBox(std::u16string_view text, int flags, std::optional<std::u16string_view> title) override;

 private:
  QString app_title_;
  QPointer<QWidget> owner_;
};

}  // namespace ostrel
