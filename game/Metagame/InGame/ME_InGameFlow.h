#pragma once
// Least form of the in-game flow's side of a mission's end: the mission-end signals it
// receives and the completion of a network game some time after it ended.

#include <cstdint>

// "failed" and "death" begin the mission's failure; other signals are left to the flow.
void meInGameFlow_OnMissionEndSignal(const char* signal);
// Once the network game has ended (mission-end state 7), completes the mission 2 seconds after
// the end when the statistics are synchronised, else after 10 seconds (a failed match's mission
// is left failed instead). True when the wait is over.
bool meInGameFlow_UpdateNetworkEnd(double secondsSinceEnd, bool statisticsSynchronised);
