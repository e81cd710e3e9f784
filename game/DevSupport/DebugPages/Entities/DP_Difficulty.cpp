/*
 * Writes a chosen difficulty into the player profile, lets an installed hook bring the game's
 * settings into line, and logs what is then in effect. A button press travels through a per-button
 * binding to Choose. The profile and the game state hold the difficulty separately, so the log
 * prints both names side by side.
 */
#include "DevSupport/DebugPages/Entities/DP_Difficulty.h"

#include "DevSupport/TW_DebugControls.h"
#include "DevSupport/TW_DebugDrawing.h"
#include "Metagame/Simulation/ME_Difficulty.h"
#include "Metagame/State/ME_GameState.h"
#include "Metagame/State/ME_PlayerProfileManager.h"
#include "Tracing/CR_Log.h"

namespace
{
dpDifficulty::SelectHook s_dpDifficultySelect = nullptr;

}  // namespace

void dpDifficulty::SetSelectHook(SelectHook hook) { s_dpDifficultySelect = hook; }

dpDifficulty::dpDifficulty() : twDebugPage("Difficulty", "Tarnwing", twDebugPage::kInputFlag)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        twDebugControlButton* button = new twDebugControlButton(meGameState::GetDifficultyName(i));
        button->SetPosition({100.0f, 150.0f + 30.0f * float(i)});
        // The callback gets a single void pointer, so page and value travel together in a member
        // array that lasts as long as the page; a local would be gone by the time of a click.
        // Button 2, for example, sits at y 210 and passes the value 2.
        m_bindings[i] = {this, i};
        button->SetCallback(
            [](void* data) {
                const Binding* binding = static_cast<const Binding*>(data);
                binding->page->Choose(binding->value);
            },
            &m_bindings[i]);
        AddControl(button);
    }
}

void dpDifficulty::Choose(int32_t difficulty)
{
    mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    if (profiles == nullptr || difficulty < 0 || difficulty > 3)
        return;
    profiles->GetProfile()->SetDifficulty(difficulty);
    // The hook takes no argument, so the profile has to hold the new value before it runs. The
    // logging follows it in order to show its result.
    if (s_dpDifficultySelect != nullptr)
        s_dpDifficultySelect();
    const meGameState* state = meGameState::GetInstance();
    crLog_Info("dpDifficulty - profile difficulty %s, game settings %s\n", CurrentName(),
               state != nullptr && state->GetDifficultyRecord() != nullptr ? state->GetDifficultyLevelName() : "<none>");
    // What the flight reads from now on.
    if (state != nullptr && state->GetDifficultyRecord() != nullptr)
    {
        const meDifficulty& current = meDifficulty_GetCurrent();
        crLog_Info("dpDifficulty - in effect: damage to player x%.2f, player max health x%.2f, secondary respawn x%.2f\n",
                   double(current.DamageToPlayerMultiplier), double(current.PlayerMaxHealthMultiplier),
                   double(current.SecondaryWeaponRespawnMultiplier));
    }
}

// Gives an empty string when there is no profile manager or no name, so callers can pass the
// result straight to a %s format.
const char* dpDifficulty::CurrentName()
{
    const mePlayerProfileManager* profiles = mePlayerProfileManager::GetInstance();
    const char* name =
        profiles != nullptr ? meGameState::GetDifficultyName(const_cast<mePlayerProfileManager*>(profiles)->GetProfile()->GetDifficulty())
                            : nullptr;
    return name != nullptr ? name : "";
}

void dpDifficulty::Render()
{
    twDebugPage::Render();
    twDebug_PrintText(twDebug_Format("Current Difficulty: %s", CurrentName()).c_str(), 100.0f, 100.0f, 1.0f, 0xFF8000FFu);
}
