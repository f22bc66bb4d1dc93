/*
 * Checks the handlers behind the entry dialog against a fake view whose state lives in a shared
 * record. OK only hides the dialog, while Cancel and the close box empty the name first, and that
 * empty name is how the caller learns that the input was discarded. Texts go in through SetField
 * and come back through Field, which has to return an overlong text whole even though the view
 * holds just its start. The handlers are bound to the view for as long as the form object lives.
 */
#include "app/frm_edit.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "app/data/shown_text.hpp"
#include "support/fake_window_services.hpp"

namespace ostrel {
namespace {

using testing::CallLog;
using testing::DialogButton;
using testing::DialogRecord;
using testing::FakeEntryDialogView;

// A dialog whose four fields the user has filled in, with FrmEdit bound.
class FrmEditTest : public ::testing::Test {
 protected:
  // No script is given, so nothing acts as the user here; the tests call the handlers directly.
  FrmEditTest() : record_(std::make_shared<DialogRecord>()), view_(record_, std::nullopt, &log_) {
    view_.SetText(EditField::Name, u"名前");
    view_.SetText(EditField::URL, u"http://example.jp/");
    view_.SetText(EditField::Category, u"カテゴリ");
    view_.SetText(EditField::Comment, u"コメント");
  }

  // Only the name varies, because discarding empties that field alone and leaves the other three
  // as they were.
  void ExpectFields(std::u16string_view name) {
    EXPECT_EQ(view_.Text(EditField::Name), name);
    EXPECT_EQ(view_.Text(EditField::URL), u"http://example.jp/");
    EXPECT_EQ(view_.Text(EditField::Category), u"カテゴリ");
    EXPECT_EQ(view_.Text(EditField::Comment), u"コメント");
  }

  CallLog log_;
  std::shared_ptr<DialogRecord> record_;
  FakeEntryDialogView view_;
};

TEST_F(FrmEditTest, OkHidesAndKeepsEveryField) {
  FrmEdit form(view_);
  form.OkButton_Click();
  EXPECT_TRUE(record_->hidden);
  ExpectFields(u"名前");
}

TEST_F(FrmEditTest, CancelEmptiesTheNameBeforeHiding) {
  FrmEdit form(view_);
  // The fixture's constructor has already logged its own SetText calls, which would otherwise show
  // up in the comparison below.
  log_.Clear();
  form.CancelButton_Click();
  EXPECT_TRUE(record_->hidden);
  ExpectFields(u"");
  // The caller reads the name once the dialog is hidden, so it must be empty by then.
  EXPECT_EQ(log_.Starting({"dialog.SetText", "dialog.Hide"}),
            (std::vector<std::string>{"dialog.SetText(txtName,)", "dialog.Hide"}));
}

TEST_F(FrmEditTest, TheCloseBoxDiscardsLikeCancel) {
  FrmEdit form(view_);
  form.Form_Close();
  EXPECT_TRUE(record_->hidden);
  ExpectFields(u"");
}

// A field up to kShownTextLimit code units is edited in its box; a longer
// one is kept whole by the handlers, its start shown read-only.
TEST(FrmEditLongFieldTest, AFieldTooLongToEditIsShownByItsStartReadOnlyAndComesBackWhole) {
  const std::u16string fits(kShownTextLimit, u'a');
  const std::u16string over(kShownTextLimit + 1, u'b');
  // The first character takes two UTF-16 code units, so the text has 8388610 units and starts with
  // a surrogate pair.
  const std::u16string huge = u"\U0001F600" + std::u16string(8 * 1024 * 1024, u'c');  // 16 MB
  struct Case {
    const char* what;
    std::u16string field;
    DialogButton button;
    // True when the text is over the limit: the box then shows its start read-only and the form
    // holds the whole.
    bool kept;
    std::u16string read_back;  // txtName once hidden
  };
  const Case cases[] = {
      {"at the limit, OK", fits, DialogButton::Ok, false, u"typed"},
      {"one over the limit, OK", over, DialogButton::Ok, true, over},
      {"megabytes, OK", huge, DialogButton::Ok, true, huge},
      {"megabytes, Cancel", huge, DialogButton::Cancel, true, u""},
      {"megabytes, the close box", huge, DialogButton::CloseBox, true, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto record = std::make_shared<DialogRecord>();
    // The script tries to type into the name in each case. At the limit the typed text wins; one
    // unit over, the box is read-only and the original comes back.
    FakeEntryDialogView view(record, testing::DialogScript{{{EditField::Name, u"typed"}}, c.button}, nullptr);
    FrmEdit form(view);
    form.SetField(EditField::Name, c.field);
    form.SetField(EditField::URL, u"http://example.jp/");
    EXPECT_EQ(record->fields[EditField::Name], c.kept ? ShownText(c.field) : c.field);
    EXPECT_EQ(record->read_only[EditField::Name], c.kept);
    // The limit applies to each field separately, so a long name must not lock the URL.
    EXPECT_FALSE(record->read_only[EditField::URL]);
    view.ShowModal();
    EXPECT_TRUE(form.Field(EditField::Name) == c.read_back) << "not printed: megabytes";
    EXPECT_EQ(form.Field(EditField::URL), u"http://example.jp/");
  }
}

// The second SetField must drop the kept long text as well as the read-only state, or Field would
// still return the old one instead of what was typed.
TEST(FrmEditLongFieldTest, AShortTextAfterALongOneIsEditableAgain) {
  auto record = std::make_shared<DialogRecord>();
  FakeEntryDialogView view(record, testing::DialogScript{{{EditField::Comment, u"typed"}}}, nullptr);
  FrmEdit form(view);
  form.SetField(EditField::Comment, std::u16string(kShownTextLimit * 2, u'x'));
  form.SetField(EditField::Comment, u"short");
  EXPECT_FALSE(record->read_only[EditField::Comment]);
  view.ShowModal();
  EXPECT_EQ(form.Field(EditField::Comment), u"typed");
}

TEST_F(FrmEditTest, BindsItselfForItsLifetime) {
  {
    // The inner block ends the form's life while the view still exists, so the log can show the
    // destructor's unbinding.
    FrmEdit form(view_);
    EXPECT_EQ(log_.Starting("dialog.Bind").size(), 1u);
  }
  EXPECT_EQ(log_.Starting({"dialog.Bind", "dialog.Unbind"}),
            (std::vector<std::string>{"dialog.Bind", "dialog.Unbind"}));
}

}  // namespace
}  // namespace ostrel
