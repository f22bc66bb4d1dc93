#include "app/frm_edit.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "support/fake_window_services.hpp"

namespace ostrel {
namespace {

using testing::CallLog;
using testing::DialogRecord;
using testing::FakeEntryDialogView;

// A dialog whose four fields the user has filled in, with FrmEdit bound.
class FrmEditTest : public ::testing::Test {
 protected:
  FrmEditTest() : record_(std::make_shared<DialogRecord>()), view_(record_, std::nullopt, &log_) {
    view_.SetText(EditField::Name, u"名前");
    view_.SetText(EditField::URL, u"http://example.jp/");
    view_.SetText(EditField::Category, u"カテゴリ");
    view_.SetText(EditField::Comment, u"コメント");
  }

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

TEST_F(FrmEditTest, BindsItselfForItsLifetime) {
  {
    FrmEdit form(view_);
    EXPECT_EQ(log_.Starting("dialog.Bind").size(), 1u);
  }
  EXPECT_EQ(log_.Starting({"dialog.Bind", "dialog.Unbind"}),
            (std::vector<std::string>{"dialog.Bind", "dialog.Unbind"}));
}

}  // namespace
}  // namespace ostrel
