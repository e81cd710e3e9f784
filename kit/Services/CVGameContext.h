#pragma once
// The game context of the lobby binding in its least form: the id of the current game (0: none),
// dropped without telling the service when the player logs out, and the notification handler the
// binding registers (it takes no event yet).

#include <cstdint>

#include "kit/Services/NotificationEventManager.h"

namespace Ostrel
{
class CVGameContext : public NotificationEventHandler
{
public:
    ~CVGameContext() override = default;
    uint32_t GetCurrentGameId() const { return m_currentGameId; }
    void SetCurrentGameId(uint32_t id) { m_currentGameId = id; }
    bool HasCurrentGame() const { return m_currentGameId != 0; }
    // The current game forgotten; the service is not told.
    void DropCurrentGame() { m_currentGameId = 0; }
    void ProcessNotificationEvent(const NotificationEvent&) override {}

private:
    uint32_t m_currentGameId = 0;
};
}  // namespace Ostrel
