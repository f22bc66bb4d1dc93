#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>

#include "app/browser_launch.hpp"
#include "app/frm_main.hpp"
#include "core/address_entry.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "support/call_log.hpp"
#include "support/fake_clock.hpp"
#include "support/fake_main_window_view.hpp"
#include "support/fake_window_services.hpp"
#include "support/faulty_file_ops.hpp"
#include "support/memory_settings_store.hpp"
#include "system/system_services.hpp"

namespace ostrel::testing {

// One running main program: the FrmMain handlers with their own list,
// dialogs and call log, over a settings store and an address file that two
// such programs may share (two copies at once, or one run after another).
//
// The view is the fake one, or a frontend's real window built over the
// rig's list (`BasicMainWindowRig<QtMainWindow>`). The file layer is the
// system's seen through `files`, which logs every call and fails the
// operations a test chooses, or one the test hands in, used as it is.
template <class View>
class BasicMainWindowRig {
 public:
  // `store` is the user's settings store, shared with other rigs when
  // given; the program reaches it through a logging store over the same
  // data.
  explicit BasicMainWindowRig(const std::filesystem::path& address_file,
                              std::shared_ptr<MemorySettingsStore> store = nullptr)
      : BasicMainWindowRig(address_file, nullptr, std::move(store)) {}
  BasicMainWindowRig(const std::filesystem::path& address_file, FileOps& file_layer,
                     std::shared_ptr<MemorySettingsStore> store = nullptr)
      : BasicMainWindowRig(address_file, &file_layer, std::move(store)) {}
  // A program that launches the browser by the rules of `platform`.
  BasicMainWindowRig(const std::filesystem::path& address_file, LaunchPlatform platform)
      : BasicMainWindowRig(address_file, nullptr, nullptr, platform) {}
  // A program whose memory holds a data file of `address_file_limit` bytes
  // at most (the limit its main passes).
  BasicMainWindowRig(const std::filesystem::path& address_file, std::uint64_t address_file_limit)
      : BasicMainWindowRig(address_file, nullptr, nullptr, ThisPlatform(), address_file_limit) {}

  AddressRow& AddRow(std::u16string name, std::u16string url = u"", std::u16string category = u"",
                     std::u16string comment = u"") {
    return list.Add(AddressEntry{std::move(name), std::move(url), std::move(category), std::move(comment)});
  }

  CallLog log;
  AddressList list;
  AddressFilter shown{list};                      // before form: it hears of the list's changes first
  std::shared_ptr<MemorySettingsStore> store;     // what a test puts in and reads back
  std::unique_ptr<MemorySettingsStore> settings;  // the program's, logging its calls
  View view;
  FakeWindowServices services;
  FaultyFileOps files;
  FakeClock clock;  // dates the close's backup; its pauses are logged
  FrmMain form;

 private:
  static View MakeView(AddressFilter& shown, CallLog* log) {
    if constexpr (std::is_constructible_v<View, AddressFilter&>) {
      return View(shown);
    } else {
      return View(log);
    }
  }

  BasicMainWindowRig(const std::filesystem::path& address_file, FileOps* file_layer,
                     std::shared_ptr<MemorySettingsStore> given_store,
                     LaunchPlatform platform = ThisPlatform(),
                     std::uint64_t address_file_limit = kAddressFileMaxBytes)
      : store(given_store ? std::move(given_store) : std::make_shared<MemorySettingsStore>()),
        settings(store->Reopen(&log)),
        view(MakeView(shown, &log)),
        services(&log),
        files(SystemFileOps(), &log),
        clock(&log),
        form(FrmMainContext{list, shown, view, services, *settings, file_layer ? *file_layer : files, SystemCodec(),
                            address_file, clock, address_file_limit, platform}) {}
};

using MainWindowRig = BasicMainWindowRig<FakeMainWindowView>;

}  // namespace ostrel::testing
