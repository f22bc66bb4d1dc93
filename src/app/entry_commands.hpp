#pragma once

#include "app/ports/message_box.hpp"
#include "app/ports/window_services.hpp"
#include "app/undo_history.hpp"
#include "core/address_list.hpp"

namespace ostrel {

// The three commands that change the list. Add and Edit create their entry
// dialog at the start and destroy it before they return, on every path, so
// no dialog outlives a command. Each returns what it changed, for the undo
// history (empty when it changed nothing).

// Shows an empty "アドレス追加" dialog; a non-empty name adds a row with the
// four texts typed.
ListChange AddEntry(AddressList& list, WindowServices& services);
// The same with the dialog's fields starting as `initial` holds them.
ListChange AddEntry(AddressList& list, WindowServices& services, const AddressEntry& initial);

// Shows the selected row in an "アドレス編集" dialog; a non-empty name writes
// all four texts back into that row, in one step (memory that runs out
// leaves the row as it was). Without a selected row: nothing. An OK that
// leaves all four texts as they were changes nothing.
ListChange EditEntry(AddressList& list, WindowServices& services);

// Asks before removing the selected row; only Yes removes it, by its
// position. Without a selected row: nothing, and no question.
ListChange DeleteEntry(AddressList& list, MessageBoxService& messages);

}  // namespace ostrel
