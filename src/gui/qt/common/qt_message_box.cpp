#include "gui/qt/common/qt_message_box.hpp"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "app/data/button_captions.hpp"
#include "gui/qt/common/qt_text.hpp"

namespace ostrel {

namespace {

QMessageBox::Icon IconOf(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Information:
      break;
  }
  return QMessageBox::Information;
}

}  // namespace

Answer ShowMessageBox(QWidget* owner, const QString& app_title, const MessageRequest& request) {
  QMessageBox box(owner);
  box.setIcon(IconOf(request.icon));
  box.setWindowTitle(request.title ? ToQString(*request.title) : app_title);
  // Names from the list go in as they are: never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(ToQString(request.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // The standard buttons, with the program's Japanese captions: Qt would
  // name them in the user's language.
  if (request.buttons == MessageButtons::Ok) {
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setText(ToQString(kOkButton));
    box.setDefaultButton(ok);
    box.exec();
    return Answer::Ok;
  }
  QPushButton* yes = box.addButton(QMessageBox::Yes);
  yes->setText(ToQString(kYesButton));
  QPushButton* no = box.addButton(QMessageBox::No);
  no->setText(ToQString(kNoButton));
  box.setDefaultButton(request.default_answer == Answer::No ? no : yes);
  box.setEscapeButton(no);
  box.exec();
  return box.clickedButton() == yes ? Answer::Yes : Answer::No;
}

QtMessageBox::QtMessageBox(QString app_title, QWidget* owner)
    : app_title_(std::move(app_title)), owner_(owner) {}

Answer QtMessageBox::MessageBox(const MessageRequest& request) {
  return ShowMessageBox(owner_, app_title_, request);
}

}  // namespace ostrel
