#pragma once
// The sound page is made on the sound's floor, above the pages': that floor registers its
// factory when the game is made, and the loader adds what it makes at the page's place in the
// menu (nothing without a factory).

class twDebugPage;

typedef twDebugPage* (*dpPageFactory)();
void dpSoundInfo_SetFactory(dpPageFactory factory);
// A new sound page, or null without a factory.
twDebugPage* dpSoundInfo_Make();
