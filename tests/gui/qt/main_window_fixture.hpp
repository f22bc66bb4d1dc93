#pragma once

#include <gtest/gtest.h>

#include <QPoint>
#include <QTest>
#include <memory>
#include <string>

#include "app/frm_main.hpp"
#include "core/address_list.hpp"
#include "gui/qt/qt_main_window.hpp"
#include "support/main_window_rig.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel::testing {

// The real Qt main window with the real handlers, over fakes of the
// settings store and the dialogs, the system's file layer and a data file
// in a sandbox: the main window rig with the Qt window as its view.
class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() { window_.Bind(form_); }
  ~MainWindowTest() override { window_.Bind(nullptr); }

  // What the program does at start: Load, then show.
  void LoadAndShow() {
    form_->Form_Load();
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
  }

  AddressRow& Add(std::u16string name, std::u16string url = u"", std::u16string category = u"",
                  std::u16string comment = u"") {
    return rig_.AddRow(std::move(name), std::move(url), std::move(category), std::move(comment));
  }

  QWidget* Viewport() { return window_.list_view().viewport(); }
  // The middle of a row, in the list's viewport.
  QPoint RowPoint(const AddressRow& row) {
    return window_.list_view().visualRect(window_.list_view().address_model().IndexOf(row)).center();
  }
  // A point of the viewport below every row.
  QPoint EmptyPoint() { return QPoint(20, Viewport()->height() - 10); }

  Sandbox dir_;
  // The system's file layer, through the rig's, which can fail a step.
  BasicMainWindowRig<QtMainWindow> rig_{dir_ / "Address.adr"};
  CallLog& log_ = rig_.log;
  AddressList& list_ = rig_.list;
  MemorySettingsStore& settings_ = *rig_.store;  // the user's settings, as a test puts and reads them
  FakeWindowServices& services_ = rig_.services;
  QtMainWindow& window_ = rig_.view;
  FrmMain* const form_ = &rig_.form;
};

}  // namespace ostrel::testing
