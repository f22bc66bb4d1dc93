#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <array>

#include "app/ports/window_services.hpp"

namespace ostrel {

// frmEdit on Qt, laid out from the shared control table: a fixed-size dialog
// with only a close box, four bordered labels whose access keys focus the
// box beside them, four text boxes and two buttons, OK the default.
// Its buttons and close box call the bound EntryDialogEvents; Escape does
// nothing.
class QtEntryDialog final : public QDialog, public EntryDialogView {
  Q_OBJECT

 public:
  explicit QtEntryDialog(QWidget* owner = nullptr);
  ~QtEntryDialog() override;

  QLineEdit* Box(EditField field) const { return boxes_[static_cast<std::size_t>(field)]; }
  QPushButton* OkButton() const { return ok_button_; }
  QPushButton* CancelButton() const { return cancel_button_; }

  // EntryDialogView
  void Bind(EntryDialogEvents* events) override { events_ = events; }
  void SetCaption(std::u16string_view caption) override;
  std::u16string Text(EditField field) const override;
  void SetText(EditField field, std::u16string_view text) override;
  void ShowModal() override;
  void Hide() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  EntryDialogEvents* events_ = nullptr;
  std::array<QLineEdit*, 4> boxes_{};
  QPushButton* ok_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
  bool shown_once_ = false;
};

}  // namespace ostrel
