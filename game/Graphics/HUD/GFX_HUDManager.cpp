/*
 * Implements the elements' float lists and message records, and forwards free-function calls to
 * the manager singleton. Reads outside a float list are logged and give 0, while writes past its
 * end extend it. The forwarding functions look the manager up on each call, so they may run when
 * there is none.
 */
#include "Graphics/HUD/GFX_HUDManager.h"

#include <cstdarg>
#include <cstdio>

#include "Tracing/CR_Log.h"

float gfxHUDElement::GetFloat(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_floats.size())
    {
        crLog_Warning("gfxHUDElement::GetFloat index [%d] out of range for element [%s]\n", index, m_name.c_str());
        return 0.0f;
    }
    return m_floats[size_t(index)];
}

void gfxHUDElement::SetFloat(int32_t index, float value)
{
    if (index < 0)
        return;
    // Writing index 3 to an empty list makes four entries, with 0 to 2 holding 0.
    if (size_t(index) >= m_floats.size())
        m_floats.resize(size_t(index) + 1, 0.0f);
    m_floats[size_t(index)] = value;
}

void gfxHUDElement::ShowMessage(float a0, float a1, float a2, float a3, const char* format, ...)
{
    gfxHUDMessage message;
    // A null format still records a message, with empty text.
    if (format != nullptr)
    {
        // Longer text is cut to 511 characters plus the terminator.
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        message.text = text;
    }
    message.arguments[0] = a0;
    message.arguments[1] = a1;
    message.arguments[2] = a2;
    message.arguments[3] = a3;
    m_messages.push_back(std::move(message));
}

void gfxHUDManager_SetLetterboxMode(bool on)
{
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetLetterboxMode(on);
}

void gfxHUDManager_SetDamageSource(int32_t entityId)
{
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetDamageSource(entityId);
}

void gfxHUDManager_SetGroupVisible(int32_t group, bool visible)
{
    if (gfxHUDManager* hud = gfxHUDManager::GetInstance())
        hud->SetGroupVisible(group, visible);
}

gfxHUDElement* gfxHUDManager_FindElement(const char* name)
{
    const gfxHUDManager* hud = gfxHUDManager::GetInstance();
    return hud != nullptr ? hud->FindElement(name) : nullptr;
}
