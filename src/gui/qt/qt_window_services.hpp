#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/ports/window_services.hpp"

namespace ostrel {

// Dialogs and process launch on Qt, for the program whose application title
// is `app_title` (shown by message boxes and the input prompt that bring no
// title of their own). Every dialog stays above the owner window when one is
// set, so none gets a taskbar button of its own.
class QtWindowServices final : public WindowServices {
 public:
  explicit QtWindowServices(QString app_title, QWidget* owner = nullptr);

  void SetOwner(QWidget* owner) { owner_ = owner; }

  Answer MessageBox(const MessageRequest& request) override;
  std::optional<std::u16string> InputBox(std::u16string_view prompt, std::u16string_view initial) override;
  std::optional<std::u16string> ShowSave(std::u16string_view filter, std::u16string_view file_name) override;
  std::optional<std::u16string> ShowOpen(std::u16string_view filter, std::u16string_view folder) override;
  std::unique_ptr<EntryDialogView> CreateEntryDialog() override;
  bool StartProcess(const LaunchCommand& command, std::u16string& error) override;

 private:
  QString app_title_;
  QPointer<QWidget> owner_;
};

}  // namespace ostrel
