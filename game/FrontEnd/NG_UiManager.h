#pragma once
// Least form of the network UI's manager until the network front end exists: the page actions it
// is asked to execute and the values handed to its current page are recorded, in order, and
// nothing else happens.

#include <cstdint>
#include <vector>

#include "Utility/CR_Singleton.h"

// The page actions and page values the game flow uses.
enum ngUiAction : int32_t
{
    ngUiAction_QuitGame = 21,
    ngUiAction_PlayOnline = 23,
    ngUiAction_GameOver = 38,
};
enum ngUiValue : int32_t
{
    ngUiValue_Ok = 5,
};

class ngUiManager : public crSingleton<ngUiManager>
{
public:
    // True: the action was taken.
    bool ExecuteAction(int32_t action);
    // Hands the value to the current page.
    void SendToCurrentPage(int32_t value);

    const std::vector<int32_t>& GetExecutedActions() const { return m_actions; }
    const std::vector<int32_t>& GetPageValues() const { return m_values; }

private:
    std::vector<int32_t> m_actions;
    std::vector<int32_t> m_values;
};
