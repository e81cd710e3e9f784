/*
 * Forwards scratch pad calls from game code to a table of function pointers that the page
 * installs. Each drawing call first gets the table from dpScratchPad_OpenHooks, which gives null
 * unless a table is set and reports itself open, and then tests the one pointer it needs, so a
 * table may leave entries null. Cut or formatted text is handed over in a stack buffer, so a hook
 * must copy what it wants to keep.
 */
#include "DevSupport/Messages/DS_ScratchPad.h"

#include <cstdarg>
#include <cstring>

#include "Utility/CR_CStr.h"

namespace
{
// Held as a bare pointer: the table must stay alive until another one, or null, is set.
const dpScratchPadHooks* s_scratchPadHooks = nullptr;

// Asks isOpen anew on each call; a table without isOpen counts as closed.
const dpScratchPadHooks* dpScratchPad_OpenHooks()
{
    const dpScratchPadHooks* hooks = s_scratchPadHooks;
    return hooks != nullptr && hooks->isOpen != nullptr && hooks->isOpen() ? hooks : nullptr;
}
}  // namespace

void dpScratchPad_SetHooks(const dpScratchPadHooks* hooks) { s_scratchPadHooks = hooks; }

bool dpScratchPad_IsOpen() { return dpScratchPad_OpenHooks() != nullptr; }

void dpScratchPad_AddText(const char* text)
{
    const dpScratchPadHooks* hooks = dpScratchPad_OpenHooks();
    if (hooks == nullptr || hooks->addText == nullptr || text == nullptr)
        return;
    if (std::strlen(text) <= dpScratchPad_MaxText)
    {
        hooks->addText(text);
        return;
    }
    // Only text over the limit is copied: 1025 characters lose the last one, while 1024 go through
    // as they are.
    char cut[dpScratchPad_MaxText + 1];
    std::memcpy(cut, text, dpScratchPad_MaxText);
    cut[dpScratchPad_MaxText] = '\0';
    hooks->addText(cut);
}

void dpScratchPad_Printf(const char* format, ...)
{
    // Tested before the formatting, so a closed pad costs no formatting work.
    const dpScratchPadHooks* hooks = dpScratchPad_OpenHooks();
    if (hooks == nullptr || hooks->addText == nullptr || format == nullptr)
        return;
    char text[dpScratchPad_MaxText + 1];
    va_list args;
    va_start(args, format);
    crCStr_FormatV(text, sizeof(text), format, args);
    va_end(args);
    hooks->addText(text);
}

void dpScratchPad_PrintAt(const maVector3D& point, const char* format, ...)
{
    const dpScratchPadHooks* hooks = dpScratchPad_OpenHooks();
    if (hooks == nullptr || hooks->addLabel == nullptr || format == nullptr)
        return;
    char text[dpScratchPad_MaxText + 1];
    va_list args;
    va_start(args, format);
    crCStr_FormatV(text, sizeof(text), format, args);
    va_end(args);
    hooks->addLabel(point, text);
}

void dpScratchPad_AddLine(const maVector3D& start, const maVector3D& end, const maVector4D& colour)
{
    if (const dpScratchPadHooks* hooks = dpScratchPad_OpenHooks(); hooks != nullptr && hooks->addLine != nullptr)
        hooks->addLine(start, end, colour);
}

void dpScratchPad_AddArrow(const maVector3D& start, const maVector3D& end, const maVector4D& colour)
{
    if (const dpScratchPadHooks* hooks = dpScratchPad_OpenHooks(); hooks != nullptr && hooks->addArrow != nullptr)
        hooks->addArrow(start, end, colour);
}

void dpScratchPad_AddBox(const maVector3D& centre, float halfSize, const maVector4D& colour)
{
    if (const dpScratchPadHooks* hooks = dpScratchPad_OpenHooks(); hooks != nullptr && hooks->addBox != nullptr)
        hooks->addBox(centre, halfSize, colour);
}

void dpScratchPad_SetCameraTarget(int32_t entityIndex)
{
    if (const dpScratchPadHooks* hooks = dpScratchPad_OpenHooks(); hooks != nullptr && hooks->setCameraTarget != nullptr)
        hooks->setCameraTarget(entityIndex);
}
