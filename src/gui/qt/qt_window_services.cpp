#include "gui/qt/qt_window_services.hpp"

#include <QFileDialog>
#include <QInputDialog>
#include <QProcess>
#include <QStringList>
#include <QtGlobal>
#include <string_view>
#include <utility>

#include "app/data/button_captions.hpp"
#include "gui/qt/common/qt_message_box.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/default_position.hpp"
#include "gui/qt/file_filter.hpp"
#include "gui/qt/qt_entry_dialog.hpp"
#include "system/posix/error_text.hpp"

namespace ostrel {

QtWindowServices::QtWindowServices(QString app_title, QWidget* owner)
    : app_title_(std::move(app_title)), owner_(owner) {}

Answer QtWindowServices::MessageBox(const MessageRequest& request) {
  return ShowMessageBox(owner_, app_title_, request);
}

std::optional<std::u16string> QtWindowServices::InputBox(std::u16string_view prompt,
                                                         std::u16string_view initial) {
  QInputDialog dialog(owner_);
  dialog.setWindowTitle(app_title_);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(ToQString(prompt));
  dialog.setTextValue(ToQString(initial));
  dialog.setOkButtonText(ToQString(kOkButton));
  dialog.setCancelButtonText(ToQString(kCancelButton));
  OpenAtDefaultPosition(dialog);
  // Cancel is told by the result, never by the text: OK on an emptied
  // field is an answer too.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return ToU16(dialog.textValue());
}

std::optional<std::u16string> QtWindowServices::ShowSave(std::u16string_view filter,
                                                         std::u16string_view file_name) {
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setNameFilters(QtNameFilters(ToQString(filter)));
  if (!file_name.empty()) dialog.selectFile(ToQString(file_name));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return ToU16(chosen.first());
}

std::optional<std::u16string> QtWindowServices::ShowOpen(std::u16string_view filter,
                                                         std::u16string_view folder) {
  QFileDialog dialog(owner_);
  dialog.setObjectName(QStringLiteral("openDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters(QtNameFilters(ToQString(filter)));
  if (!folder.empty()) dialog.setDirectory(ToQString(folder));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return ToU16(chosen.first());
}

std::unique_ptr<EntryDialogView> QtWindowServices::CreateEntryDialog() {
  return std::make_unique<QtEntryDialog>(owner_);
}

namespace {

constexpr std::u16string_view kNoProgramCause = u"起動するプログラムがありません。";
constexpr std::u16string_view kProcessNotStartedCause = u"プロセスを開始できませんでした。";

// Qt tells why a start failed only in words: its own prefix, then its text
// of the errno ("execv: No such file or directory"). The errno is found
// again as the one whose text ends those words (the longest, should one
// text end another), so that the cause is told as the file layer tells
// causes, in Japanese, whatever the locale.
std::u16string LaunchFailureCause(const QString& words) {
  int found = 0;
  qsizetype found_length = 0;
  for (int error = 1; error < 256; ++error) {
    const QString text = qt_error_string(error);
    if (text.size() > found_length && words.endsWith(text)) {
      found = error;
      found_length = text.size();
    }
  }
  return found != 0 ? ErrorCause(found) : std::u16string(kProcessNotStartedCause);
}

}  // namespace

bool QtWindowServices::StartProcess(const LaunchCommand& command, std::u16string& error) {
  if (command.argv.empty()) {
    error = kNoProgramCause;
    return false;
  }
  QProcess process;
  process.setProgram(ToQString(command.argv.front()));
  QStringList arguments;
  for (std::size_t i = 1; i < command.argv.size(); ++i) arguments.append(ToQString(command.argv[i]));
  process.setArguments(arguments);
  // Detached: the browser lives on its own; nothing waits for it.
  if (process.startDetached()) return true;
  error = LaunchFailureCause(process.errorString());
  return false;
}

}  // namespace ostrel
