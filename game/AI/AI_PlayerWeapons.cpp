/*
 * Stores the primary fire permission as given and clears the three bombing flags together on
 * leaving the view; both fire callbacks return false.
 */
#include "AI/AI_PlayerInput.h"

bool aiPlayerInput::OnFirePrimary(const ctlInputData&) { return false; }
bool aiPlayerInput::OnFireSecondary(const ctlInputData&) { return false; }
void aiPlayerInput::SetFireAllowed(bool allowed) { m_primaryFireAllowed = allowed; }
void aiPlayerInput::EnterBombingView() {}
void aiPlayerInput::LeaveBombingView()
{
    m_bombingViewActive = false;
    m_bombingViewRequested = false;
    m_bombingMode = false;
}
void aiPlayerInput::UpdateBombing(float) {}
