#pragma once
// State 9: the match creation form. Choosing Ranked empties and locks the private slots (the
// value typed before is kept and comes back with Unranked); Create reads the form into a new game
// (a ranked game always has no private slots) and hands it to the game context.

#include "kit/ClientUI/Foundation/UIState.h"

namespace Ostrel
{
class CreateMatchState : public UIState
{
public:
    static constexpr uint32_t Id = 9;
    uint32_t GetId() const override { return Id; }
    uint32_t GetPageId() const override { return 4008; }
    const char* GetName() const override { return "CreateMatchState"; }
    void BuildPage() override;
    int32_t RankedRule();
    uint32_t CreateMatch();

private:
    int32_t m_lastRanked = 0;
    int32_t m_savedPrivate = 0;
};
}  // namespace Ostrel
