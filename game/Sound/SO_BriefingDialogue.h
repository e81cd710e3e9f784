#pragma once
// The spoken briefing of the front end's briefing screen, and the video screen's music and
// dialogue: a sound record streamed like the screen music (doubled stream buffer), at the speech
// volume, telling the screen when it starts and ends; the screen reads its playing position to
// time the subtitles. Main thread only.

#include "FrontEnd/Screens/FE_MissionBriefing.h"
#include "FrontEnd/Screens/FE_VideoFocusObject.h"

// The hooks the briefing screen is given at start-up (soSound_RegisterHooks).
const muloBriefingDialogueHooks* soBriefingDialogue_GetHooks();
// The video screen's music and dialogue: streams made the same way, started paused.
const muloVideoSoundHooks* soVideoSound_GetHooks();
