#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app/ports/window_services.hpp"
#include "core/address_list.hpp"
#include "core/ports/file_ops.hpp"
#include "export/bookmark_format.hpp"

namespace ostrel {

// The title of the completion message of both exports.
inline constexpr std::u16string_view kExportCompletionTitle = u"Ostrel";

// The export command around the walk, with the save dialog cmdConv's
// FileName: one driver serves both exports for the whole run, so the dialog
// opens on the path chosen last, whichever format that was for.
class ExportDriver {
 public:
  // Asks for a path with the format's filter, writes the list grouped by
  // category and reports completion. Cancel or an empty path ends before any
  // file is touched. A path that names `address_file` (by any spelling or
  // link) is refused with a message. The file is replaced safely, as the
  // address file is: a failure leaves the old file as it was and is told
  // with the file and the cause. The rows are walked by category in an
  // order of their own: the list's order and sort column stay as they were
  // either way, except after an empty list's export: that writes the
  // format's empty file (header and trailer), reports completion and leaves
  // the list sorted by category.
  void Run(AddressList& list, const BookmarkFormat& format, WindowServices& services, FileOps& files,
           const std::filesystem::path& address_file);

  // The last path chosen in the dialog, empty before the first export.
  const std::u16string& FileName() const { return file_name_; }

 private:
  std::u16string file_name_;
};

}  // namespace ostrel
