// The entry dialog and the list at the scale factor of the run: the Qt
// tests run once as they are and once each with QT_SCALE_FACTOR 1.5 and 2.
// Positions stay in device-independent pixels, so on the screen every
// rectangle is the layout's size times the factor, and nothing may be cut
// off: each control inside the dialog, each caption within its control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>
#include <string>

#include "app/data/accessible_names.hpp"
#include "app/data/edit_form_data.hpp"
#include "app/data/main_window_data.hpp"
#include "app/data/twips.hpp"
#include "core/address_list.hpp"
#include "gui/qt/address_list_view.hpp"
#include "gui/qt/common/qt_text.hpp"
#include "gui/qt/qt_entry_dialog.hpp"

namespace ostrel::testing {
namespace {

// The factor this run was started with.
double ExpectedScale() {
  // Qt reads the same variable at start-up. Without it the run counts as 1.0, which presumes a
  // screen whose own ratio is 1.
  const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
  return factor.isEmpty() ? 1.0 : factor.toDouble();
}

int DevicePixels(int twips) {
  // The factor is applied to the converted pixel size, since that is what the widgets are laid out
  // in. A width of 33 pixels at 1.5 gives 49.5, which lround takes to 50.
  return static_cast<int>(std::lround(PixelsFromTwips(twips) * ExpectedScale()));
}

TEST(HighDpiTest, TheRunHasItsScaleFactor) {
  // The tests below rest on this: if Qt did not take up the factor, their expected sizes would be
  // wrong.
  EXPECT_DOUBLE_EQ(QApplication::primaryScreen()->devicePixelRatio(), ExpectedScale());
}

TEST(HighDpiTest, TheEntryDialogScalesAndNothingIsCutOff) {
  QtEntryDialog dialog;
  dialog.show();
  // The grabbed picture is measured in device pixels, so its size shows the factor, unlike
  // dialog.size().
  const QImage image = dialog.grab().toImage();
  EXPECT_EQ(image.size(), QSize(DevicePixels(kEditClientWidth), DevicePixels(kEditClientHeight)))
      << "drawn at the screen's scale";
  for (const EditControlSpec& layout_entry : kEditControls) {
    SCOPED_TRACE(std::string(layout_entry.name));
    auto* control =
        dialog.findChild<QWidget*>(QString::fromLatin1(layout_entry.name.data(), layout_entry.name.size()));
    ASSERT_NE(control, nullptr);
    const QRect geometry = control->geometry();
    // Rounded in the same way as DevicePixels, so that an odd width at 1.5 does not differ by one.
    EXPECT_EQ(std::lround(geometry.width() * control->devicePixelRatioF()), DevicePixels(layout_entry.width));
    EXPECT_EQ(std::lround(geometry.height() * control->devicePixelRatioF()),
              DevicePixels(layout_entry.height));
    EXPECT_TRUE(dialog.rect().contains(geometry)) << "inside the client area";
    // The access key mark takes no room in the drawn caption, so the width is measured without it.
    const QString text = ToQString(AccessibleName(layout_entry.caption));
    if (auto* label = qobject_cast<QLabel*>(control)) {
      // sizeHint() includes the label's frame and is held against the full width; the bare font
      // height is held against the area inside the frame.
      EXPECT_LE(label->sizeHint().width(), geometry.width()) << "the caption fits";
      EXPECT_LE(label->fontMetrics().height(), label->contentsRect().height());
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
      QStyleOptionButton option;
      option.initFrom(button);
      // The style decides how much of a button its border takes; this is the part left for the
      // caption.
      const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
      EXPECT_LE(button->fontMetrics().horizontalAdvance(text), room.width()) << "the caption fits";
      EXPECT_LE(button->fontMetrics().height(), room.height());
    }
    if (auto* box = qobject_cast<QLineEdit*>(control)) {
      // The frame takes its width at the top and at the bottom: a box 20 high with a frame of 2
      // leaves 16 for the text.
      const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box);
      EXPECT_LE(box->fontMetrics().height(), geometry.height() - 2 * frame) << "a line of text fits";
    }
  }
}

TEST(HighDpiTest, TheListsColumnsScaleAndTheirCaptionsFit) {
  AddressList list;
  // One row is needed for the last check, which measures the height of row 0.
  list.Add(u"登録名");
  AddressListView view(list);
  view.resize(400, 300);
  view.show();
  QHeaderView* header = view.header();
  // The header keeps this margin on both sides of a caption, hence twice in the sum below.
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (std::size_t i = 0; i < kListColumns.size(); ++i) {
    SCOPED_TRACE(i);
    const int width = header->sectionSize(static_cast<int>(i));
    EXPECT_EQ(std::lround(width * view.devicePixelRatioF()), DevicePixels(kListColumns[i].width_twips));
    EXPECT_LE(header->fontMetrics().horizontalAdvance(ToQString(kListColumns[i].caption)) + 2 * margin,
              width);
  }
  EXPECT_GE(view.visualRect(view.model()->index(0, 0)).height(), view.fontMetrics().height())
      << "a row holds a line of text";
}

}  // namespace
}  // namespace ostrel::testing
