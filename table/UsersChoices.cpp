/*
 * Fills the table's configuration from the user's settings file and the environment.
 */
#include "table/UsersChoices.h"

#include "relay/RelayAddress.h"

namespace vexmoor::table {

void takeUsersChoices(TableConfig& config)
{
    auto store = std::make_shared<RememberedChoices>(RememberedChoices::usersFile(),
                                                     RememberedChoices::formerUsersFile());
    // Read before the next line, whose move leaves `store` null.
    config.choices = store->read();
    config.remember = std::move(store);
    config.relayFromEnvironment = relay::relayFromEnvironment();
}

}  // namespace vexmoor::table
