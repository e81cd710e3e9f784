#pragma once
// Where the running mission's difficulty record is kept: the game state hands over its member
// (null when it goes), and the simulation's difficulty reads go through it.

class meDifficulty;

void meDifficulty_SetGameStateMember(const meDifficulty* const* member);
