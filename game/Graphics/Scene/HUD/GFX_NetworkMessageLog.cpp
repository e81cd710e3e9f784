// The network message log: at most four lines, their expiry and drawing; the generic colours.
#include "Graphics/Scene/HUD/GFX_HUDElements.h"

#include "Graphics/Scene/HUD/GFX_HUDDraw.h"
#include "Graphics/Scene/HUD/GFX_NetworkMessageLogConfig.h"
#include "PM_Font.h"

#include <cstdio>
#include <cstring>

namespace
{
// Render places the boxes in this 1280 by 720 space and multiplies by the HUD scale, while the
// text gets the same x divided back into a fraction.
constexpr float kLogVirtualWidth = 1280.0f;
constexpr float kLogVirtualHeight = 720.0f;

float MissionTime()
{
    // Without the hook the time stays 0, so a message's age is 0 as well and Update finds nothing
    // to expire.
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    return hooks.missionTime != nullptr ? hooks.missionTime() : 0.0f;
}
} // namespace

const NetworkMessageLogConfig& gfxNetworkMessageLog_GetConfig()
{
    return *NetworkMessageLogConfig::Ensure();
}

gfxNetworkMessage::gfxNetworkMessage() : m_time(MissionTime()) {}

uint32_t gfxNetworkMessage::GetForegroundColor() const
{
    return gfxNetworkMessageLog_GetConfig().ColorForegroundGenericMessage;
}

uint32_t gfxNetworkMessage::GetBackgroundColor() const
{
    return gfxNetworkMessageLog_GetConfig().ColorBackgroundGenericMessage;
}

gfxNetworkMessageLog::gfxNetworkMessageLog(const char* name) : gfxHUDElement(name)
{
    m_messages.reserve(kCapacity);
    if (pmFont_AreManagedFontsStarted())
        m_font = pmFont_FindManagedFont("Calibri");
    // The pointer is kept only when no config existed yet, so the destructor leaves a config made
    // elsewhere alone.
    if (NetworkMessageLogConfig::GetInstance() == nullptr)
        m_madeConfig = NetworkMessageLogConfig::Ensure();
}

gfxNetworkMessageLog::~gfxNetworkMessageLog()
{
    Reset();
    // A config made here lives in the HUD's pool: it goes with the log.
    if (m_madeConfig != nullptr && NetworkMessageLogConfig::GetInstance() == m_madeConfig)
        NetworkMessageLogConfig::DestroyInstance();
}

// The log takes ownership of the pointer: it is held until expiry, eviction or Reset, or deleted
// here as a duplicate, so the caller must not use it afterwards.
void gfxNetworkMessageLog::AddMessage(gfxNetworkMessage* message)
{
    if (message == nullptr)
        return;
    // Room is made at the front, where the line added first sits, because new lines go to the
    // back.
    if (m_messages.size() >= kCapacity)
    {
        delete m_messages.front();
        m_messages.erase(m_messages.begin());
    }
    for (gfxNetworkMessage* held : m_messages)
    {
        // Sizes are compared first, so memcmp reads the same length from both texts.
        if (held->GetText().size() == message->GetText().size() &&
            std::memcmp(held->GetText().c_str(), message->GetText().c_str(), held->GetText().size()) == 0)
        {
            if (const gfxHUDHooks& hooks = gfxHUD_GetHooks(); hooks.networkTrace != nullptr)
            {
                char line[2048];
                std::snprintf(line, sizeof(line), "Tried to add a duplicate message: %s\n", message->GetText().c_str());
                hooks.networkTrace(line);
            }
            // A repeat restarts the held line's lifetime and leaves it in its place instead of
            // taking up a second line.
            held->SetTime(MissionTime());
            delete message;
            return;
        }
    }
    m_messages.push_back(message);
}

void gfxNetworkMessageLog::Reset()
{
    for (gfxNetworkMessage* message : m_messages)
        delete message;
    m_messages.clear();
}

void gfxNetworkMessageLog::Update(float)
{
    const float now = MissionTime();
    // The index moves on only when nothing is erased, since erasing shifts the next message into
    // slot i.
    for (size_t i = 0; i < m_messages.size();)
    {
        if (now - m_messages[i]->GetTime() > kLifetime)
        {
            delete m_messages[i];
            m_messages.erase(m_messages.begin() + ptrdiff_t(i));
        }
        else
            ++i;
    }
}

void gfxNetworkMessageLog::Render()
{
    const gfxHUDHooks& hooks = gfxHUD_GetHooks();
    if (m_font == nullptr || m_messages.empty() || (hooks.gamePaused != nullptr && hooks.gamePaused()))
        return;
    const NetworkMessageLogConfig& config = gfxNetworkMessageLog_GetConfig();
    const maVector2D screen = gfxHUD_GetScreenSize();
    const float scale = gfxHUD_GetScale();
    // A step is a fraction of the screen height; with a height of 0 it falls back to OffsetY
    // alone.
    const float step = (screen.y > 0.0f ? m_font->metrics.values[0] / screen.y : 0.0f) * config.Scale1 + config.OffsetY;
    // Location.x counts from the right edge: the default 0.1 gives 1280 - 128 - 4 = 1148.
    const float xR = kLogVirtualWidth - config.Location.x * kLogVirtualWidth - 4.0f;
    float y = config.Location.y;
    for (const gfxNetworkMessage* message : m_messages)
    {
        const maVector2D size = gfxHUD_MeasureText(m_font, message->GetText().c_str(), config.Scale1);
        const float boxWidth = 1.09f * (size.x + config.WidenX);
        gfxHUD_DrawImageRect(xR * scale, (y * kLogVirtualHeight - 0.8f * size.y) * scale, boxWidth * scale, size.y * scale,
                             nullptr, 0.0f, 0.0f, 1.0f, 1.0f, message->GetBackgroundColor(), 0);
        gfxHUD_DrawText(m_font, message->GetText().c_str(), message->GetForegroundColor(), xR / kLogVirtualWidth, y, 0.8f,
                        config.Scale1, 2, -1, 0);
        y += step;
        // A box wider than four fifths of the screen width moves the next line down by two steps.
        if (boxWidth > 0.8f * screen.x)
            y += step;
    }
    gfxHUD_Apply2DState();
}
