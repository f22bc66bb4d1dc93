#pragma once

#include <QLabel>
#include <QLineEdit>

#include "app/list_keys.hpp"

namespace ostrel {

// txtFind: the one-line find field, with the count of shown rows at its
// right end. Typing is reported as Edited (never a text set by the
// program), Enter, Down and Escape as Key, Ctrl+F as FindAgain; every other
// key edits as in any line edit.
class FindField final : public QLineEdit {
  Q_OBJECT

 public:
  explicit FindField(QWidget* parent = nullptr);

  void SetCount(const QString& text);
  QString Count() const { return count_->text(); }

 signals:
  void Edited(const QString& text);
  void Key(FindKey key);
  void FindAgain();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceCount();

  QLabel* count_;
};

}  // namespace ostrel
