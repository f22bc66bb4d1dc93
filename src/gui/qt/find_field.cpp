/*
 * A line edit with a label laid over its right end for the count. Key presses are sorted first:
 * the few with a meaning for the list become signals and stop there, and the rest go on to
 * QLineEdit.
 */
#include "gui/qt/find_field.hpp"

#include <QKeyEvent>

#include "app/data/main_window_data.hpp"
#include "gui/qt/common/qt_text.hpp"

namespace ostrel {

FindField::FindField(QWidget* parent) : QLineEdit(parent), count_(new QLabel(this)) {
  setObjectName(QStringLiteral("txtFind"));
  setAccessibleName(ToQString(kFindFieldName));
  setClearButtonEnabled(false);
  count_->setObjectName(QStringLiteral("lblFindCount"));
  count_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  count_->setForegroundRole(QPalette::PlaceholderText);
  // Clicks on the count reach the field beneath it.
  count_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QLineEdit::textEdited, this, &FindField::Edited);
}

void FindField::SetCount(const QString& text) {
  count_->setText(text);
  setAccessibleDescription(text);
  PlaceCount();
}

void FindField::PlaceCount() {
  // The typed text stops short of the count.
  const int width = count_->fontMetrics().horizontalAdvance(count_->text()) + 6;
  // A text 30 wide in a field 200 wide gives width 36: the label spans 160 to 196, and the right
  // margin of 40 keeps typed text clear of it.
  count_->setGeometry(this->width() - width - 4, 0, width, height());
  setTextMargins(0, 0, width + 4, 0);
}

void FindField::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceCount();
}

void FindField::keyPressEvent(QKeyEvent* event) {
  // Enter on the number pad carries the keypad modifier and would otherwise fail the NoModifier
  // test below.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (event->key() == Qt::Key_F && modifiers == Qt::ControlModifier) {
    emit FindAgain();
    return;
  }
  if (modifiers == Qt::NoModifier) {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        emit Key(FindKey::Enter);
        return;
      case Qt::Key_Down:
        emit Key(FindKey::Down);
        return;
      case Qt::Key_Escape:
        emit Key(FindKey::Escape);
        return;
      default:
        break;
    }
  }
  QLineEdit::keyPressEvent(event);
}

}  // namespace ostrel
