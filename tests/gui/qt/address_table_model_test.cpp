/*
 * Changes an AddressList and checks that the rows, cells and indexes of the AddressTableModel on
 * top of it follow. The fixture builds the list, then the model, then a QAbstractItemModelTester
 * that listens to the model while a test runs. The tester speaks through Qt warnings, which an
 * installed message handler gathers in g_warnings, and TearDown fails the test if any are there.
 * List positions count from 1 and model rows from 0, so the tests add or take 1 where they cross
 * over.
 */
#include "gui/qt/address_table_model.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QStringList>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/data/main_window_data.hpp"
#include "app/data/shown_text.hpp"
#include "core/address_list.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "support/call_log.hpp"

namespace ostrel::testing {
namespace {

// QAbstractItemModelTester reports a broken model contract as a warning;
// these tests turn every such warning into a failure.
QStringList g_warnings;
// A free function, because qInstallMessageHandler takes a plain function pointer with no context
// argument; that is why the messages land in a global. Critical messages count as failures too,
// whatever part of Qt they come from.
void CollectWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg) g_warnings.append(message);
}

class AddressTableModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global outlives each fixture object, so what an earlier test left in it has to go first.
    g_warnings.clear();
    previous_ = qInstallMessageHandler(CollectWarning);
  }
  void TearDown() override {
    // Put back while the members are still alive: messages from the destruction of the tester and
    // the model go to the earlier handler and not to g_warnings.
    qInstallMessageHandler(previous_);
    EXPECT_TRUE(g_warnings.isEmpty()) << Utf8Lines(g_warnings);
  }
  static std::string Utf8Lines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toStdString();
  }

  AddressRow& Add(std::u16string name, std::u16string url, std::u16string category, std::u16string comment) {
    return list_.Add(AddressEntry{std::move(name), std::move(url), std::move(category), std::move(comment)});
  }

  // Every cell the model shows is the list's text at that place.
  void ExpectShowsTheList() {
    // A failed ASSERT leaves this helper but not the calling test; it keeps the loops below from
    // asking the list for rows it does not have.
    ASSERT_EQ(model_.rowCount(), list_.Count());
    ASSERT_EQ(model_.columnCount(), kColumnCount);
    for (int r = 0; r < model_.rowCount(); ++r) {
      for (int c = 0; c < kColumnCount; ++c) {
        EXPECT_EQ(model_.data(model_.index(r, c)).toString(),
                  ToQString(list_.Item(r + 1).Field(static_cast<Column>(c))))
            << "row " << r << " column " << c;
      }
    }
  }

  std::vector<std::u16string> Names() const {
    std::vector<std::u16string> names;
    for (int r = 0; r < model_.rowCount(); ++r)
      names.push_back(ToU16(model_.data(model_.index(r, 0)).toString()));
    return names;
  }

  QtMessageHandler previous_ = nullptr;
  AddressList list_;
  AddressTableModel model_{list_};
  // Declared after the model it watches, so it is destroyed before it.
  QAbstractItemModelTester tester_{&model_, QAbstractItemModelTester::FailureReportingMode::Warning};
};

TEST_F(AddressTableModelTest, ShowsTheFourColumnsWithTheirCaptions) {
  ASSERT_EQ(model_.columnCount(), 4);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(model_.headerData(c, Qt::Horizontal).toString(), ToQString(kListColumns[c].caption));
  }
  Add(u"a", u"u", u"c", u"m");
  const Qt::ItemFlags flags = model_.flags(model_.index(0, 0));
  EXPECT_TRUE(flags & Qt::ItemIsSelectable);
  EXPECT_FALSE(flags & Qt::ItemIsEditable) << "no name is edited in place";
  EXPECT_FALSE(model_.data(model_.index(0, 0), Qt::EditRole).isValid());
}

// A field of 50 MB is shown by its start alone, in every column, so that
// drawing a row costs what a short one does; the list keeps it whole.
TEST_F(AddressTableModelTest, AHugeFieldIsShownByItsStartAlone) {
  const std::size_t units = 25'000'000;  // 50 MB of UTF-16
  std::u16string huge(units, u'x');
  // A first character unlike the rest shows that the visible text is the start of the field and
  // not some other stretch of it.
  huge[0] = u'始';
  Add(huge, huge, huge, huge);
  for (int c = 0; c < kColumnCount; ++c) {
    SCOPED_TRACE(c);
    const QString shown = model_.data(model_.index(0, c)).toString();
    // The ellipsis checked below counts towards the limit, so at most kShownTextLimit - 1 units
    // come from the field itself.
    EXPECT_EQ(static_cast<std::size_t>(shown.size()), kShownTextLimit);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("始xxx")));
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(list_.Item(1).Field(static_cast<Column>(c)).size(), units);
  }
}

TEST_F(AddressTableModelTest, FollowsAddsEditsRemovesAndResorts) {
  Add(u"b", u"http://b/", u"Z", u"second");
  Add(u"a", u"http://a/", u"Y", u"");
  Add(u"c", u"http://c/", u"X", u"third");
  ExpectShowsTheList();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"b", u"c"}));

  // The categories are Y for a, Z for b and X for c, so the order becomes c, a, b.
  list_.SetSortKey(2);  // by category
  ExpectShowsTheList();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"c", u"a", u"b"}));

  list_.Item(1).SetSubItems(3, u"changed comment");  // stays in place
  ExpectShowsTheList();
  // Item(1) is c here; going from X to ZZ puts it behind Y and Z, which gives a, b, c.
  list_.Item(1).SetSubItems(2, u"ZZ");  // moves to the end
  ExpectShowsTheList();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"b", u"c"}));

  list_.Remove(2);
  ExpectShowsTheList();
  EXPECT_EQ(Names(), (std::vector<std::u16string>{u"a", u"c"}));

  list_.BeginBulk();
  for (const char16_t* name : {u"e", u"d"}) list_.Add(name);
  list_.EndBulk();
  ExpectShowsTheList();

  list_.Clear();
  ExpectShowsTheList();
}

TEST_F(AddressTableModelTest, PersistentIndexesStayOnTheirEntryAcrossAResort) {
  AddressRow& b = Add(u"b", u"", u"1", u"");
  AddressRow& a = Add(u"a", u"", u"3", u"");
  AddressRow& c = Add(u"c", u"", u"2", u"");
  const QPersistentModelIndex on_b(model_.index(b.Index() - 1, 2));
  const QPersistentModelIndex on_a(model_.index(a.Index() - 1, 0));
  // By name the rows were a, b, c; by category they are b (1), c (2), a (3). So on_b goes from row
  // 1 to row 0 and on_a from row 0 to row 2.
  list_.SetSortKey(2);
  EXPECT_EQ(on_b.row(), b.Index() - 1);
  EXPECT_EQ(on_b.column(), 2);
  EXPECT_EQ(on_a.row(), a.Index() - 1);
  EXPECT_EQ(model_.RowAt(on_b), &b);
  EXPECT_EQ(model_.RowAt(on_a), &a);
  // c goes to the front and pushes b back to row 1, while a stays in row 2.
  c.SetSubItems(2, u"0");  // one changed row takes its new place
  EXPECT_EQ(model_.RowAt(on_b), &b);
  EXPECT_EQ(model_.RowAt(on_a), &a);
}

TEST_F(AddressTableModelTest, ARemovedRowsIndexBecomesInvalid) {
  Add(u"a", u"", u"", u"");
  AddressRow& b = Add(u"b", u"", u"", u"");
  const QPersistentModelIndex on_b(model_.IndexOf(b));
  list_.Remove(b.Index());
  EXPECT_FALSE(on_b.isValid());
}

}  // namespace
}  // namespace ostrel::testing
