#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>
#include <memory>
#include <string>

#include "app/frm_main.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "core/ports/text_codec.hpp"
#include "gui/qt/main_window.hpp"
#include "support/call_log.hpp"
#include "support/fake_window_services.hpp"
#include "support/memory_settings_store.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel::testing {

// The real Qt main window with the real handlers, over fakes of the
// settings store and the dialogs, and a data file in a sandbox.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest()
      : form_(std::make_unique<FrmMain>(FrmMainContext{list_, window_, services_, settings_, SystemFileOps(),
                                                       SystemCodec(), dir_ / "Address.adr"})) {
    window_.SetHandlers(form_.get());
  }
  ~MainWindowTest() override { window_.SetHandlers(nullptr); }

  // What the program does at start: Load, then show.
  void LoadAndShow() {
    form_->Form_Load();
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  AddressRow& Add(std::u16string name, std::u16string url = u"", std::u16string category = u"",
                  std::u16string comment = u"") {
    return list_.Add(AddressEntry{std::move(name), std::move(url), std::move(category), std::move(comment)});
  }

  QWidget* Viewport() { return window_.list_view().viewport(); }
  // The middle of a row, in the list's viewport.
  QPoint RowPoint(const AddressRow& row) {
    return window_.list_view().visualRect(window_.list_view().address_model().IndexOf(row)).center();
  }
  // A point of the viewport below every row.
  QPoint EmptyPoint() { return QPoint(20, Viewport()->height() - 10); }

  Sandbox dir_;
  CallLog log_;
  AddressList list_;
  MemorySettingsStore settings_{&log_};
  FakeWindowServices services_{&log_};
  QtMainWindow window_{list_};
  std::unique_ptr<FrmMain> form_;
};

}  // namespace ostrel::testing
