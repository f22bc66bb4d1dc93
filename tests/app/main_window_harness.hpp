#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_main.hpp"
#include "core/address_list.hpp"
#include "support/call_log.hpp"
#include "support/fake_main_window_view.hpp"
#include "support/fake_window_services.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/memory_settings_store.hpp"
#include "support/printers.hpp"
#include "support/sandbox.hpp"
#include "system/system_services.hpp"

namespace ostrel::testing {

// One running main program on fakes: its own list, window, services and
// log, over a settings store and an address file that two such programs
// may share (two copies running at once, or one run after another).
struct MainWindowHarness {
  // `store` is the user's settings store, shared with other harnesses when
  // given; the program reaches it through a logging store over the same data.
  explicit MainWindowHarness(const std::filesystem::path& address_file,
                             std::shared_ptr<MemorySettingsStore> store = nullptr)
      : store(store ? std::move(store) : std::make_shared<MemorySettingsStore>()),
        settings(this->store->Reopen(&log)),
        view(&log),
        services(&log),
        files(SystemFileOps(), &log),
        form(FrmMainContext{list, view, services, *settings, files, SystemCodec(), address_file}) {}

  AddressRow& AddRow(std::u16string name, std::u16string url = u"", std::u16string category = u"",
                     std::u16string comment = u"") {
    return list.Add(AddressEntry{std::move(name), std::move(url), std::move(category), std::move(comment)});
  }

  CallLog log;
  AddressList list;
  std::shared_ptr<MemorySettingsStore> store;
  std::unique_ptr<MemorySettingsStore> settings;
  FakeMainWindowView view;
  FakeWindowServices services;
  FaultyFileOps files;
  FrmMain form;
};

}  // namespace ostrel::testing
