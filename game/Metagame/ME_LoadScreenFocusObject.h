#pragma once
// The load screen. In its synchronous form the constructor does the whole job: it draws the
// screen a few times within its time limit, runs the load and logs how long the game blocked.

typedef void (*meLoadScreenFunction)(void* user);

class meLoadScreenFocusObject
{
public:
    static constexpr int kMaxDraws = 10;

    meLoadScreenFocusObject(meLoadScreenFunction load, meLoadScreenFunction draw, void* user, float timeLimit);

    int GetDrawCount() const { return m_draws; }
    float GetBlockingSeconds() const { return m_seconds; }

private:
    int m_draws = 0;
    float m_seconds = 0.0f;
};
