#include "app/export_driver.hpp"

#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "app/main_window_texts.hpp"
#include "app/path_text.hpp"
#include "core/safe_file.hpp"

namespace ostrel {

void ExportDriver::Run(AddressList& list, const BookmarkFormat& format, WindowServices& services,
                       FileOps& files, const std::filesystem::path& address_file) {
  const std::optional<std::u16string> chosen = services.ShowSave(format.Filter(), file_name_);
  if (!chosen || chosen->empty()) return;
  file_name_ = *chosen;
  const std::filesystem::path target(*chosen);

  // The address file is written only at the close, and only after asking:
  // an export over it would replace every entry on disk at once.
  if (files.SameFile(target, address_file)) {
    services.MessageBox(Notice(ExportOntoAddressFileText(*chosen)));
    return;
  }

  // Written as the address file is: a failure leaves the old file whole.
  // The list stays as it was on every way out but one: an empty list's
  // export (the format's empty file) leaves it sorted by category.
  std::u16string cause;
  IoStatus written;
  try {
    written = ExportToFile(list, format, target, files);
  } catch (const std::bad_alloc&) {
    cause = kOutOfMemory;
  } catch (...) {
    cause = kUnexpectedError;
  }
  if (!cause.empty()) {
    services.MessageBox(Notice(ExportFailedText(*chosen, cause)));
    return;
  }
  if (!written) {
    const IoError& error = written.error();
    const bool folder = error.kind == IoError::Kind::NoTemporaryFile;
    services.MessageBox(Notice(ExportFailedText(*chosen, error.cause, folder ? PathText(error.path) : u"")));
    return;
  }
  services.MessageBox(Notice(format.CompletionText(), kExportCompletionTitle));
}

}  // namespace ostrel
