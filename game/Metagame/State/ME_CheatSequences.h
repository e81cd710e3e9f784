#pragma once
// The start screen's cheat matcher: a history of the names of the inputs it received, matched
// after each input against the codes of "global/cheats_win32" (the newest inputs against the
// end of each code, names compared without regard to case). A matched code is marked entered,
// so it does not match again until the database loads again, and its unlock is applied to the
// profile or the game state; the history then empties. The matcher does nothing until the intro
// is skipped (meta value "feSkipIntro" reads "true").

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class cheatSequence;

class meCheatMatcher
{
public:
    // A history of more names than this is emptied.
    static constexpr size_t kHistoryLimit = 100;

    // The input just received (null: none, nothing appended). The types of the codes applied,
    // in the order matched.
    std::vector<int32_t> CheckCheatSequences(const char* inputName);
    // Appends a name without matching (on the splash too; matched by the next check).
    void Append(const char* inputName) { m_history.emplace_back(inputName != nullptr ? inputName : ""); }
    const std::vector<std::string>& GetHistory() const { return m_history; }

private:
    bool Matches(const cheatSequence& sequence) const;

    std::vector<std::string> m_history;
};

// The unlock of a cheat type: for the progress cheats (0-2) rewards are blocked and saving is
// switched off first; the five unlock meta values that read "true" are turned off before the
// newest is set. A type above 4 applies nothing.
void meCheat_ApplyUnlock(int32_t type);
// The unlock itself, without the dismissal, the reward block or saving switched off (the start
// screen's development shortcuts).
void meCheat_RunUnlock(int32_t type);
