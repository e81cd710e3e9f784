#pragma once
// The order of the game tree's start-up registrations: the classes the data, the scripts and the
// tools see, unit by unit as the game registers them. The static initialisers create the types in
// link order; the entry numbers them again in this order, so that type numbers do not depend on
// how the program was linked.

#include <cstddef>

// The registered names in order (count through the argument).
const char* const* coStartupRegistrations_GetOrder(size_t* count);
// Numbers the registry's types in that order (the built-in types first, every other type after
// the table by name). The entry calls it before anything is loaded.
void coStartupRegistrations_FixTypeOrder();
