#include "app/unreg/unreg_main.hpp"

#include <array>
#include <optional>
#include <string>

#include "app/data/settings_keys.hpp"
#include "app/unreg/unreg_texts.hpp"

namespace ostrel {

int UnRegMain(SettingsStore& settings, MessageBoxService& messages) {
  // Browse first, then Window. A missing section is skipped; a section that
  // fails is still followed by the next one, and the failure replaces the
  // completion message, so a failure is never reported as success.
  std::u16string failures;
  for (std::u16string_view section : std::array{kSectionBrowse, kSectionWindow}) {
    const SettingsStatus status = settings.DeleteSection(kSettingsApp, section);
    if (status.outcome != SettingsOutcome::Failed) continue;
    if (!failures.empty()) failures += u"\r\n";
    failures.append(kUnRegSectionFailedHead).append(section).append(kUnRegSectionFailedTail);
    if (!status.cause.empty()) failures.append(u"\r\n").append(status.cause);
  }
  if (!failures.empty()) {
    messages.MessageBox(Notice(failures));
    return 1;
  }
  messages.MessageBox(Notice(kUnRegDone));
  return 0;
}

}  // namespace ostrel
