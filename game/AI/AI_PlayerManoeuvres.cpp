/*
 * Each manoeuvre callback, for the breaks, rolls, Immelmann and split-S, returns false without
 * reading its input or starting anything.
 */
#include "AI/AI_PlayerInput.h"

bool aiPlayerInput::OnManoeuvreBreakLeft(const ctlInputData&) { return false; }
bool aiPlayerInput::OnManoeuvreBreakRight(const ctlInputData&) { return false; }
bool aiPlayerInput::OnManoeuvreRollLeft(const ctlInputData&) { return false; }
bool aiPlayerInput::OnManoeuvreRollRight(const ctlInputData&) { return false; }
bool aiPlayerInput::OnManoeuvreImmelmann(const ctlInputData&) { return false; }
bool aiPlayerInput::OnManoeuvreSplitS(const ctlInputData&) { return false; }
