#pragma once

#include "table/GameTable.h"

namespace vexmoor::table {

// What the program starts with of the player's earlier choices, as `main`
// hands them to the table: the store on the user's settings file (one left
// under its former name read in its place), what it holds, and the
// VEXMOOR_RELAY set for this run, which wins over the relay kept there.
void takeUsersChoices(TableConfig& config);

}  // namespace vexmoor::table
