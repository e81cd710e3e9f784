#pragma once
// The game's string keys in place of the online UI's own texts: 102 of its text ids (actions
// 2000 + action number, page fields from 1000, messages from 6000, menu items from 5000) read
// the game's key, five of them the key's text in the current language. Run at each start of the
// network front end; nothing without the online UI's flow.

#include <cstddef>
#include <cstdint>

struct mmNetworkTextKey
{
    uint32_t id;
    const char* key;
    // The current language's text of the key in place of the key.
    bool localised;
};

// The table in registration order.
const mmNetworkTextKey* mmNetworkTextKeys_GetTable(size_t* count);
// Replaces the flow's texts of the table's ids; nothing when the flow does not exist.
void mmRegisterNetworkTextKeys();
