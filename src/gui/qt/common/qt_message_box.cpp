#include "gui/qt/common/qt_message_box.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "gui/qt/common/qt_text.hpp"

namespace ostrel {

namespace {

constexpr int kMbButtonMask = 0x0F;
constexpr int kMbIconMask = 0xF0;
constexpr int kMbIconError = 0x10;
constexpr int kMbIconQuestion = 0x20;
constexpr int kMbIconWarning = 0x30;
constexpr int kMbDefButton2 = 0x100;

QMessageBox::Icon IconOf(int flags) {
  switch (flags & kMbIconMask) {
    case kMbIconError:
      return QMessageBox::Critical;
    case kMbIconQuestion:
      return QMessageBox::Question;
    case kMbIconWarning:
      return QMessageBox::Warning;
    case kMbIconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

}  // namespace

int ShowMessageBox(QWidget* owner, const QString& app_title, std::u16string_view text, int flags,
                   std::optional<std::u16string_view> title) {
  QMessageBox box(owner);
  box.setIcon(IconOf(flags));
  box.setWindowTitle(title ? ToQString(*title) : app_title);
  // Names from the list go in as they are: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  const bool yes_no = (flags & kMbButtonMask) == kMbYesNo;
  if (yes_no) {
    QPushButton* yes = box.addButton(QMessageBox::Yes);
    QPushButton* no = box.addButton(QMessageBox::No);
    box.setDefaultButton((flags & kMbDefButton2) != 0 ? no : yes);
    box.setEscapeButton(no);
  } else {
    box.setDefaultButton(box.addButton(QMessageBox::Ok));
  }
  box.exec();
  if (!yes_no) return kIdOk;
  return box.clickedButton() == box.button(QMessageBox::Yes) ? kIdYes : kIdNo;
}

QtMessageBox::QtMessageBox(QString app_title, QWidget* owner)
    : app_title_(std::move(app_title)), owner_(owner) {}

int QtMessageBox::MessageBox(std::u16string_view text, int flags, std::optional<std::u16string_view> title) {
  return ShowMessageBox(owner_, app_title_, text, flags, title);
}

}  // namespace ostrel
