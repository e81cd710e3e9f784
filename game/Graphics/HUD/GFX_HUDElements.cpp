/*
 * Appends training messages to a list, storing null text as empty.
 */
#include "Graphics/HUD/GFX_HUDElements.h"

#include <algorithm>
#include <cstring>


bool gfxTrainingMessager::Show(const char* text, float time, bool modal)
{
    m_shown.push_back({text != nullptr ? text : "", time, modal});
    return true;
}
