#include "gui/qt/qt_entry_dialog.hpp"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <limits>
#include <utility>
#include <vector>

#include "app/data/accessible_names.hpp"
#include "app/data/edit_form_data.hpp"
#include "app/data/twips.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/default_position.hpp"
#include "gui/qt/focus_frame_style.hpp"
#include "gui/qt/window_hints.hpp"

namespace ostrel {

namespace {

QRect PixelRect(const EditControlSpec& layout_entry) {
  return {PixelsFromTwips(layout_entry.left), PixelsFromTwips(layout_entry.top),
          PixelsFromTwips(layout_entry.width), PixelsFromTwips(layout_entry.height)};
}

QString NameOf(const EditControlSpec& layout_entry) {
  return QString::fromLatin1(layout_entry.name.data(), static_cast<qsizetype>(layout_entry.name.size()));
}

// A screen reader's name for the control, from the layout's captions; the
// boxes and buttons take the focus by Tab and by click on every platform
// style (some leave buttons out of Tab), and a button shows its focus.
void MakeAccessible(QWidget& control, const EditControlSpec& layout_entry, QStyle& button_style) {
  control.setAccessibleName(ToQString(AccessibleName(layout_entry)));
  if (layout_entry.kind != ControlKind::Label) control.setFocusPolicy(Qt::StrongFocus);
  if (layout_entry.kind == ControlKind::Button) control.setStyle(&button_style);
}

}  // namespace

QtEntryDialog::QtEntryDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("frmEdit"));
  setFixedSize(PixelsFromTwips(kEditClientWidth), PixelsFromTwips(kEditClientHeight));

  auto* button_style = new FocusFrameStyle;
  button_style->setParent(this);
  std::vector<std::pair<QLabel*, EditField>> labels;
  QWidget* previous_stop = nullptr;  // the tab order follows the table
  for (const EditControlSpec& layout_entry : kEditControls) {
    QWidget* control = nullptr;
    switch (layout_entry.kind) {
      case ControlKind::Label: {
        auto* label = new QLabel(ToQString(layout_entry.caption), this);
        label->setFrameStyle(QFrame::Box | QFrame::Plain);  // a single-line border
        label->setLineWidth(1);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setIndent(2);
        if (layout_entry.field) labels.emplace_back(label, *layout_entry.field);
        control = label;
        break;
      }
      case ControlKind::TextBox: {
        auto* box = new QLineEdit(this);
        box->setMaxLength(std::numeric_limits<int>::max());  // no limit of its own
        if (layout_entry.field) boxes_[static_cast<std::size_t>(*layout_entry.field)] = box;
        control = box;
        break;
      }
      case ControlKind::Button: {
        auto* button = new QPushButton(ToQString(layout_entry.caption), this);
        button->setDefault(layout_entry.role == ButtonRole::Ok);
        if (layout_entry.role == ButtonRole::Ok) ok_button_ = button;
        if (layout_entry.role == ButtonRole::Cancel) cancel_button_ = button;
        control = button;
        break;
      }
    }
    control->setObjectName(NameOf(layout_entry));
    control->setGeometry(PixelRect(layout_entry));
    MakeAccessible(*control, layout_entry, *button_style);
    if (layout_entry.kind != ControlKind::Label) {
      if (previous_stop != nullptr) setTabOrder(previous_stop, control);
      previous_stop = control;
    }
  }
  // A label's access key moves the focus to the box of its field.
  for (const auto& [label, field] : labels) label->setBuddy(Box(field));

  connect(ok_button_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->OkButton_Click();
  });
  connect(cancel_button_, &QPushButton::clicked, this, [this] {
    if (events_ != nullptr) events_->CancelButton_Click();
  });
}

QtEntryDialog::~QtEntryDialog() = default;

void QtEntryDialog::SetCaption(std::u16string_view caption) { setWindowTitle(ToQString(caption)); }

std::u16string QtEntryDialog::Text(EditField field) const { return ToU16(Box(field)->text()); }

void QtEntryDialog::SetText(EditField field, std::u16string_view text) {
  Box(field)->setText(ToQString(text));
}

void QtEntryDialog::ShowModal() {
  Box(EditField::Name)->setFocus();
  OpenAtDefaultPosition(*this);
  exec();
}

void QtEntryDialog::Hide() { hide(); }  // ends exec()

void QtEntryDialog::keyPressEvent(QKeyEvent* event) {
  // No button is bound to Escape. QDialog would reject() from here; taking
  // the key here keeps both buttons working as they are.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void QtEntryDialog::closeEvent(QCloseEvent* event) {
  if (!isVisible() || events_ == nullptr) {
    event->accept();
    return;
  }
  // The close box: the handler discards what was typed and hides the dialog.
  events_->Form_Close();
  event->setAccepted(!isVisible());
}

void QtEntryDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!shown_once_) {
    shown_once_ = true;
    SkipTaskbar(*this);
  }
}

}  // namespace ostrel
