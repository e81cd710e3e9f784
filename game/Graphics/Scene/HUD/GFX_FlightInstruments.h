#pragma once
// The gun sight's two weapon read-outs ("SecondaryWeapon", "WeaponTemp") and the flight
// instruments ("Speedometer", "AltitudeWarning", "PlayerHealthBar"): they read the player view
// (GFX_HUDPlayerView.h) and draw in pass 1.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Graphics/Scene/HUD/GFX_HUDElement.h"

struct pmFont;

// Unguarded ratios take their range's end: (value - low) / (high - low), 1 when the range is
// empty; never NaN.
float gfxHUD_RangeRatio(float value, float low, float high);
// Each byte of two RGBA colours blended by t in 0..1.
uint32_t gfxHUD_LerpColour(uint32_t from, uint32_t to, float t);
// The colour with its alpha byte replaced.
constexpr uint32_t gfxHUD_WithAlpha(uint32_t rgba, uint32_t alpha) { return (rgba & 0xFFFFFF00u) | (alpha & 0xFFu); }

// ---------------------------------------------------------------------------
// Secondary weapon

// The icon image of a secondary weapon type: -1 none (type 0), -2 unknown (6 and above 9).
int32_t gfxSecondaryWeapon_IconImage(int32_t kind);

struct gfxHUDDigit
{
    int32_t digit = 0;
    float x = 0.0f;
    float y = 0.0f;
};

class gfxSecondaryWeapon : public gfxHUDElement
{
public:
    static constexpr uint32_t kColour = 0xFFFFFFCCu;
    // A group's ammunition at this mark is unlimited (machine-gun groups); image 15, where the
    // definition has one, reads it in place of the digits.
    static constexpr int32_t kUnlimitedAmmunition = 0x7fff;
    static constexpr int32_t kUnlimitedImage = 15;

    explicit gfxSecondaryWeapon(const char* name) : gfxHUDElement(name) {}

    void Update(float frameTime) override;
    void Render() override;

    int32_t GetKind() const { return m_kind; }
    int32_t GetCount() const { return m_count; }
    void SetWeapon(int32_t kind, int32_t count)
    {
        m_kind = kind;
        m_count = count;
    }
    // The digits of the count, lowest first, placed in screen fractions (a count of 0: one "0").
    // With markUnlimited an unlimited count is one digit 10 (image 15) in the lowest place.
    std::vector<gfxHUDDigit> LayoutDigits(bool markUnlimited = false) const;
    // Half the digit size, screen fractions.
    maVector2D GetDigitSize() const;

private:
    int32_t m_kind = 0;
    int32_t m_count = 0;
};

// ---------------------------------------------------------------------------
// Weapon temperature

class gfxWeaponTemp : public gfxHUDElement
{
public:
    explicit gfxWeaponTemp(const char* name) : gfxHUDElement(name) {}

    void Render() override;
    // The heat the bar shows (0 when the gun does not heat).
    static float HeatOf(bool heats, float heat);
    // Whether a render draws anything at that heat.
    bool Draws(float heat) const { return heat > GetFloat(2); }
};

// ---------------------------------------------------------------------------
// Speedometer

class gfxSpeedometer : public gfxHUDElement
{
public:
    explicit gfxSpeedometer(const char* name) : gfxHUDElement(name) {}

    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMin(int32_t) const override { return 0.0f; }
    float GetFloatMax(int32_t index) const override;
    float GetFloatStep(int32_t) const override { return 1.0f; }
    crString GetFloatLabel(int32_t index) const override;

    // The needle angle in degrees for a speed in metres per second and a jitter in -1..1.
    float NeedleDegrees(float metresPerSecond, float jitter) const;
    float GetAngle() const { return m_angle; }

    // The read-outs beside the needle: air speed (metres per second) as "<n> mph" in feet's unit
    // (1), else "<n> km/h"; height above the ground (metres) as "<n> ft" or "<n> m". Negative or
    // non-finite values read 0.
    static std::string SpeedText(float metresPerSecond, int32_t unit);
    static std::string HeightText(float metres, int32_t unit);
    // The read-out line the last update made (0 speed, 1 height; empty without a live player).
    const std::string& GetLine(int32_t line) const { return m_lines[line == 0 ? 0 : 1]; }

private:
    float m_angle = 0.0f;
    std::string m_lines[2];
    pmFont* m_font = nullptr;
    // The needle's own jitter (never the simulation's generator).
    std::minstd_rand m_random{12345u};
};

// ---------------------------------------------------------------------------
// Altitude warning

class gfxAltitudeWarning : public gfxHUDElement
{
public:
    static constexpr int32_t kOff = 0;
    static constexpr int32_t kWarning = 1;
    static constexpr int32_t kDanger = 2;
    static constexpr int32_t kLeaving = 3;

    explicit gfxAltitudeWarning(const char* name) : gfxHUDElement(name) {}
    ~gfxAltitudeWarning() override;

    void Update(float frameTime) override;
    void Render() override;
    float GetFloatMin(int32_t) const override { return 0.0f; }
    float GetFloatMax(int32_t index) const override;
    float GetFloatStep(int32_t index) const override;
    crString GetFloatLabel(int32_t index) const override;

    // One step of the state machine with the tests' answers.
    void Step(float frameTime, bool warning, bool danger, bool suppressed);
    // Warning and danger of the player view (height and crash prediction).
    void Evaluate(bool* warning, bool* danger, bool* suppressed) const;

    int32_t GetState() const { return m_state; }
    float GetPhase() const { return m_phase; }
    float GetLevel() const { return m_level; }
    bool IsSoundPlaying() const { return m_soundPlaying; }
    // Panel and light weights a render uses.
    void GetWeights(float* panel, float* light) const;

private:
    void PlaySound(bool play);

    int32_t m_state = kOff;
    float m_phase = 0.0f;
    float m_level = 0.0f;
    bool m_soundPlaying = false;
};

// ---------------------------------------------------------------------------
// Player health bar

class gfxPlayerHealthBar : public gfxHUDElement
{
public:
    static constexpr int32_t kShowing = 0;
    static constexpr int32_t kHiding = 1;
    static constexpr int32_t kHidden = 2;

    explicit gfxPlayerHealthBar(const char* name) : gfxHUDElement(name) {}

    void Update(float frameTime) override;
    void Render() override;

    // The band image (0 below 25 %, 1 below 50 %, else 2) and the drawn width fraction
    // (5 % steps, rounded up).
    static int32_t BandImage(float health);
    static float WidthFraction(float health);

    float GetHealth() const { return m_health; }
    int32_t GetState() const { return m_state; }
    float GetAlpha() const { return m_alpha; }
    float GetPulse() const { return m_pulse; }

private:
    float m_health = -1.0f;
    int32_t m_state = kHiding;
    float m_alpha = 0.0f;
    float m_shownTime = 0.0f;
    float m_pulse = 0.0f;
    float m_scale = 1.0f;
};
