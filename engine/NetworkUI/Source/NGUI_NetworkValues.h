#pragma once
// What the network UI reads of the network layer: the system's active lobby, and a property value
// as the pages and tables show it.

#include <string>

class ngLobby;
class ngPropertyValue;

// Null without a network system or an active lobby.
ngLobby* ngUi_ActiveLobby();

// An enumeration's name at the value; the number itself when the position has no name (values
// of found games and remote players are a peer's); any other value's text.
std::string ngUi_PropertyDisplayText(const ngPropertyValue& value);
