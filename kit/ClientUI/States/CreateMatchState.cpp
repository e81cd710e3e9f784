/*
 * Shows the match form, keeps the private slots in step with the Ranked choice and turns the form
 * into a game record. RankedRule runs as the status callback of the private slots field and
 * compares the choice with m_lastRanked, so it changes the field only when the choice changes.
 * CreateMatch then reads the page and moves on to the creating state.
 */
#include "kit/ClientUI/States/CreateMatchState.h"

#include <string>

#include "kit/ClientUI/Foundation/UIStatusCallback.h"
#include "kit/ClientUI/States/AccountForm.h"
#include "kit/ClientUI/States/Convene/CompetitionSharedPage.h"
#include "kit/ClientUI/States/CreatingGameState.h"
#include "kit/ClientUI/States/MultiplayerState.h"
#include "kit/ClientUI/UIFlow.h"
#include "kit/Core/Text/UIElement.h"
#include "kit/Records/EmbrinGame.h"
#include "kit/Services/CVLobbyBinding.h"

namespace Ostrel
{
void CreateMatchState::BuildPage()
{
    UIPage* page = CurrentPage();
    CVPlayerContext* player = AccountForm::Player();
    SetFixedFocus(UIFieldID::Description);
    BrowseMatchForm form(*page);
    form.AddCreateFields(player != nullptr ? AccountForm::Shown(*player->GetPlayerName()) : String(""));
    // The state object outlives its page, so the values of an earlier visit are reset here. A form
    // that opens as Ranked counts as a change at the first RankedRule call.
    m_lastRanked = 0;
    UIField* privateSlots = page->FindField(UIFieldID::NbPrivate);
    m_savedPrivate = privateSlots != nullptr ? privateSlots->GetIntValue() : 0;
    if (privateSlots != nullptr)
        privateSlots->SetStatusCallback(new UIStatusCallback<CreateMatchState>(this, &CreateMatchState::RankedRule));
    page->AddAction(new UIAction(new UICallback<CreateMatchState>(this, &CreateMatchState::CreateMatch),
                                 UIActionID::Create, UIAction::Forward, nullptr));
    page->AddAction(new UIChangeStateAction(UIActionID::Back, UIAction::Backward, MultiplayerState::Id));
}

int32_t CreateMatchState::RankedRule()
{
    UIPage* page = CurrentPage();
    const UIField* rankedField = page != nullptr ? page->FindField(UIFieldID::Ranked) : nullptr;
    UIField* privateSlots = page != nullptr ? page->FindField(UIFieldID::NbPrivate) : nullptr;
    if (rankedField == nullptr || privateSlots == nullptr)
        return 0;
    const int32_t ranked = rankedField->GetIntValue();
    // Without this early return, a second call under Ranked would save the 0 over the kept number.
    // With 3 typed, Ranked saves 3 and shows 0, further calls change nothing, and Unranked puts 3
    // back.
    if (ranked == m_lastRanked)
        return ranked == 1 ? 1 : 0;
    m_lastRanked = ranked;
    if (ranked == 1)
    {
        m_savedPrivate = privateSlots->GetIntValue();
        privateSlots->SetFromText("0");
    }
    else
        privateSlots->SetFromText(std::to_string(m_savedPrivate).c_str());
    return ranked == 1 ? 1 : 0;
}

uint32_t CreateMatchState::CreateMatch()
{
    UIPage* page = CurrentPage();
    CVLobbyBinding* binding = CVLobbyBinding::GetInstance();
    if (page == nullptr || binding == nullptr)
        return UINoTransition;
    EmbrinGame* game = new EmbrinGame();
    CVGameDescription description(game);
    // Fills the game through the description, so it must come before CreateGame. This method still
    // owns the game and deletes it once that call has returned.
    BrowseMatchForm(*page).ReadCreateFields(description);
    binding->GetGameContext()->CreateGame(*game);
    delete game;
    return CreatingGameState::Id;
}
}  // namespace Ostrel
