/*
 * Runs the entry dialog with FrmEdit's handlers bound to it and checks its layout, its focus and
 * keys, and what each way out leaves in the boxes. ShowModal returns once the dialog is closed, so
 * a test hands its user actions to ShowFilled, which registers them with OnNextModal to run while
 * the dialog is open. The actions note what they see in local variables, and most checks follow
 * after ShowFilled returns. The boxes can still be read then, and an empty name is the sign of a
 * discarded entry.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <string>
#include <vector>

#include "app/data/accessible_names.hpp"
#include "app/data/edit_form_data.hpp"
#include "app/data/twips.hpp"
#include "app/frm_edit.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/qt_entry_dialog.hpp"
#include "qt_test_support.hpp"

namespace ostrel::testing {
namespace {

// The layout tables are in twips, while Qt's geometry is in pixels.
int Px(int twips) { return PixelsFromTwips(twips); }

// The dialog with its real handlers bound, as the entry commands use it.
class EntryDialogTest : public ::testing::Test {
 protected:
  QtEntryDialog dialog_;
  // Built on dialog_, so it has to be declared after it.
  FrmEdit form_{dialog_};

  QWidget* Control(std::string_view name) {
    // Looks the control up by its object name, which must match the name in kEditControls; the
    // result is nullptr if there is none. The length is passed along because a string_view need
    // not end in a null character.
    return dialog_.findChild<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }

  // Fills all four boxes and shows the dialog; `user` acts while it is open.
  void ShowFilled(std::function<void()> user) {
    dialog_.SetCaption(u"アドレス追加");
    dialog_.SetText(EditField::Name, u"名前");
    dialog_.SetText(EditField::URL, u"http://example.jp/");
    dialog_.SetText(EditField::Category, u"分類");
    dialog_.SetText(EditField::Comment, u"メモ");
    // Has to be registered before ShowModal, which does not come back while the dialog is open.
    // The callback owns its copy of `user`, but what `user` captured by reference lives in the
    // test, which is still waiting in ShowFilled at that time.
    OnNextModal([this, user = std::move(user)](QWidget* modal) {
      EXPECT_EQ(modal, &dialog_);
      Activate(dialog_);
      user();
      // Whatever the user did, the test must not hang on an open dialog.
      if (dialog_.isVisible()) {
        ADD_FAILURE() << "the dialog is still open";
        dialog_.hide();
      }
    });
    dialog_.ShowModal();
  }
};

TEST_F(EntryDialogTest, ControlsStandWhereTheLayoutPutsThem) {
  EXPECT_EQ(dialog_.windowTitle(), QString()) << "no title until the caller gives one";
  EXPECT_EQ(dialog_.size(), QSize(Px(kEditClientWidth), Px(kEditClientHeight)));
  EXPECT_EQ(dialog_.minimumSize(), dialog_.maximumSize()) << "a fixed size";
  for (const EditControlSpec& layout_entry : kEditControls) {
    SCOPED_TRACE(std::string(layout_entry.name));
    QWidget* control = Control(layout_entry.name);
    ASSERT_NE(control, nullptr);
    // geometry() is relative to the parent widget, so a container with an offset of its own
    // between the dialog and a control would break this match.
    EXPECT_EQ(control->geometry(), QRect(Px(layout_entry.left), Px(layout_entry.top), Px(layout_entry.width),
                                         Px(layout_entry.height)));
    switch (layout_entry.kind) {
      case ControlKind::Label: {
        auto* label = qobject_cast<QLabel*>(control);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), ToQString(layout_entry.caption));
        EXPECT_EQ(label->frameShape(), QFrame::Box);
        EXPECT_EQ(label->frameShadow(), QFrame::Plain);
        EXPECT_EQ(label->lineWidth(), 1);
        // The field is dereferenced here and for text boxes, so each entry of these two kinds in
        // kEditControls must have one.
        EXPECT_EQ(label->buddy(), dialog_.Box(*layout_entry.field))
            << "its access key focuses the box of its field";
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
        break;
      }
      case ControlKind::TextBox:
        EXPECT_EQ(control, dialog_.Box(*layout_entry.field));
        EXPECT_TRUE(dialog_.Box(*layout_entry.field)->text().isEmpty());
        break;
      case ControlKind::Button: {
        auto* button = qobject_cast<QPushButton*>(control);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), ToQString(layout_entry.caption));
        // Enter in a box is meant to press OK, so Cancel must not be the default button.
        EXPECT_EQ(button->isDefault(), layout_entry.role == ButtonRole::Ok);
        break;
      }
    }
  }
}

TEST_F(EntryDialogTest, HasOnlyACloseBoxAndNoTaskbarButtonOfItsOwn) {
  const Qt::WindowFlags flags = dialog_.windowFlags();
  EXPECT_EQ(dialog_.windowType(), Qt::Dialog);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  EXPECT_TRUE(flags & Qt::MSWindowsFixedSizeDialogHint);
}

TEST_F(EntryDialogTest, TabGoesThroughTheBoxesThenTheButtonsStartingInTheName) {
  // The name box stands at both ends: after Cancel the last Tab has to wrap around to it.
  const std::vector<QWidget*> expected = {
      dialog_.Box(EditField::Name),    dialog_.Box(EditField::URL), dialog_.Box(EditField::Category),
      dialog_.Box(EditField::Comment), dialog_.OkButton(),          dialog_.CancelButton(),
      dialog_.Box(EditField::Name)};
  std::vector<QWidget*> seen;
  ShowFilled([&] {
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // Read before the first key is sent, so seen[0] is the box that has the focus when the
      // dialog opens. Seven readings need six Tabs, hence no key after the last one.
      seen.push_back(QApplication::focusWidget());
      if (i + 1 < expected.size()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    dialog_.OkButton()->click();
  });
  EXPECT_EQ(seen, expected);
}

TEST_F(EntryDialogTest, EveryControlHasTheAccessibleNameOfItsCaptionOrLabel) {
  for (const EditControlSpec& layout_entry : kEditControls) {
    SCOPED_TRACE(std::string(layout_entry.name));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Control(layout_entry.name));
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(Utf8(accessible->text(QAccessible::Name)), Utf8(ToQString(AccessibleName(layout_entry))));
    EXPECT_FALSE(accessible->text(QAccessible::Name).contains(u'&'));
  }
  // One name is spelled out, because the loop above takes its expected value from AccessibleName
  // and would not notice an error in it.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog_.Box(EditField::URL))->text(QAccessible::Name),
            QStringLiteral("URL(U)"));
}

TEST_F(EntryDialogTest, BoxesAndButtonsTakeTheFocusAndShowIt) {
  for (const EditControlSpec& layout_entry : kEditControls) {
    SCOPED_TRACE(std::string(layout_entry.name));
    const Qt::FocusPolicy policy = Control(layout_entry.name)->focusPolicy();
    if (layout_entry.kind == ControlKind::Label) {
      EXPECT_EQ(policy, Qt::NoFocus);
    } else {
      EXPECT_EQ(policy, Qt::StrongFocus) << "Tab and a click both focus it";
    }
  }
  // A button draws itself differently while it has the focus: the same
  // button grabbed with the focus in the last box and after Tab moved the
  // focus onto it (OK looks the default button either way).
  std::vector<std::pair<QImage, QImage>> looks;
  ShowFilled([&] {
    // From the last box one Tab reaches OK and two reach Cancel.
    for (int tabs : {1, 2}) {
      QLineEdit* last_box = dialog_.Box(EditField::Comment);
      last_box->setFocus();
      // Lets pending events be handled before the picture without the focus is taken.
      QApplication::processEvents();
      QPushButton* button = tabs == 1 ? dialog_.OkButton() : dialog_.CancelButton();
      const QImage unfocused = button->grab().toImage();
      for (int i = 0; i < tabs; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_TRUE(button->hasFocus());
      looks.emplace_back(unfocused, button->grab().toImage());
    }
    dialog_.OkButton()->click();
  });
  // The lines below index into looks, which stays empty if the callback never ran.
  ASSERT_EQ(looks.size(), 2u);
  EXPECT_NE(looks[0].first, looks[0].second) << "OK shows no focus";
  EXPECT_NE(looks[1].first, looks[1].second) << "Cancel shows no focus";
}

TEST_F(EntryDialogTest, EnterInAnyBoxIsOk) {
  for (EditField field : {EditField::Name, EditField::URL, EditField::Category, EditField::Comment}) {
    SCOPED_TRACE(static_cast<int>(field));
    // The same dialog is opened four times; ShowFilled sets the boxes anew each time, so a "+"
    // from the round before is gone.
    ShowFilled([&] {
      dialog_.Box(field)->setFocus();
      QTest::keyClicks(dialog_.Box(field), QStringLiteral("+"));
      QTest::keyClick(dialog_.Box(field), Qt::Key_Return);
    });
    EXPECT_FALSE(dialog_.isVisible());
    EXPECT_FALSE(dialog_.Text(EditField::Name).empty()) << "OK keeps the name";
    // Looking at the last character alone holds whether the "+" was added to the old text or typed
    // over a selection.
    EXPECT_EQ(dialog_.Text(field).back(), u'+') << "and what was typed";
  }
}

TEST_F(EntryDialogTest, EscapeDoesNothingAndCancelStillWorksAfterIt) {
  bool open_after_escape = false;
  ShowFilled([&] {
    // Sent to a box and then to the dialog itself, so that neither way in may close it.
    QTest::keyClick(dialog_.Box(EditField::URL), Qt::Key_Escape);
    QTest::keyClick(&dialog_, Qt::Key_Escape);
    open_after_escape = dialog_.isVisible();
    dialog_.CancelButton()->click();
  });
  EXPECT_TRUE(open_after_escape);
  EXPECT_EQ(dialog_.Text(EditField::Name), u"") << "Cancel empties the name";
  // The URL outlives a cancel, so a caller has to tell a discarded entry by its empty name and not
  // by empty boxes in general.
  EXPECT_EQ(dialog_.Text(EditField::URL), u"http://example.jp/");
}

TEST_F(EntryDialogTest, TheCloseBoxDiscardsAsCancelDoes) {
  // QWidget::close() sends the close event that the window's close box also leads to.
  ShowFilled([&] { dialog_.close(); });
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.Text(EditField::Name), u"");
}

TEST_F(EntryDialogTest, OkKeepsEveryField) {
  ShowFilled([&] { QTest::mouseClick(dialog_.OkButton(), Qt::LeftButton); });
  EXPECT_EQ(dialog_.Text(EditField::Name), u"名前");
  EXPECT_EQ(dialog_.Text(EditField::URL), u"http://example.jp/");
  EXPECT_EQ(dialog_.Text(EditField::Category), u"分類");
  EXPECT_EQ(dialog_.Text(EditField::Comment), u"メモ");
  EXPECT_EQ(dialog_.windowTitle(), QStringLiteral("アドレス追加"));
}

TEST_F(EntryDialogTest, ALabelsAccessKeyFocusesTheBoxBesideIt) {
  struct Case {
    Qt::Key key;
    EditField field;
  };
  // The name box has the focus at the start, so its key comes last; tried first, it would pass
  // without moving anything.
  const Case cases[] = {
      {Qt::Key_U, EditField::URL}, {Qt::Key_C, EditField::Category}, {Qt::Key_N, EditField::Name}};
  std::vector<QWidget*> focused;
  bool open_after_o = false;
  ShowFilled([&] {
    for (const Case& c : cases) {
      // The key goes to whichever widget has the focus now, as it would for a user, and each round
      // moves that focus.
      QTest::keyClick(QApplication::focusWidget(), c.key, Qt::AltModifier);
      focused.push_back(QApplication::focusWidget());
    }
    // O belongs to both コメント(&O) and &OK: it moves the focus between
    // them and never presses OK by itself.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    // A second press, so that the focus can get to both owners of the key.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
    open_after_o = dialog_.isVisible();
    dialog_.OkButton()->click();
  });
  ASSERT_EQ(focused.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(focused[i], dialog_.Box(cases[i].field)) << i;
  EXPECT_TRUE(open_after_o);
}

TEST_F(EntryDialogTest, TheBoxesSetNoLengthLimit) {
  // A QLineEdit cuts its text at 32767 characters by default, so 70000 would not survive in a box
  // whose limit was not raised.
  const std::u16string longer(70000, u'x');
  dialog_.SetText(EditField::Comment, longer);
  EXPECT_EQ(dialog_.Text(EditField::Comment), longer);
}

}  // namespace
}  // namespace ostrel::testing
