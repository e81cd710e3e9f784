#pragma once
// The spoken briefing of the front end's briefing screen: its sound record streamed like the
// screen music (doubled stream buffer), at the speech volume, telling the screen when it starts
// and ends; the screen reads its playing position to time the subtitles. Main thread only.

#include "FrontEnd/FE_MissionBriefing.h"

// The hooks the briefing screen is given at start-up (soSound_RegisterHooks).
const muloBriefingDialogueHooks* soBriefingDialogue_GetHooks();
