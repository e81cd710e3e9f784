/*
 * Stores one page factory in a static pointer; setting it again replaces it, null clears it.
 */
#include "DevSupport/DebugPages/Game/DP_SoundInfoFactory.h"

namespace
{
dpPageFactory s_soundInfoFactory = nullptr;
}

void dpSoundInfo_SetFactory(dpPageFactory factory) { s_soundInfoFactory = factory; }

twDebugPage* dpSoundInfo_Make() { return s_soundInfoFactory != nullptr ? s_soundInfoFactory() : nullptr; }
