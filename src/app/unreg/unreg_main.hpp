#pragma once

#include "app/ports/message_box.hpp"
#include "app/ports/settings_store.hpp"

namespace ostrel {

// The settings remover: deletes the sections Browse and Window of the
// application Tamsarin and reports the outcome in a message box.
// Returns the program's exit code.
int UnRegMain(SettingsStore& settings, MessageBoxService& messages);

}  // namespace ostrel
