#pragma once
// Pilot banter of a mission: voice-over sets (database records of seventeen categories of lines),
// a generic set per pilot nationality chosen without repeats, lines picked from a category by a
// shuffle bag (no line recurs within n - 3 picks) and handed to the speech manager as generic
// banter; a friendly AI aircraft near the speaker may answer. Made and deleted by the mission
// loader. Main thread only.
//
// The game-event queue's damage and dying events make pilots call out (draws from the sound
// module's generator, never the simulation's); the entity code and the turnaround zones call the
// bail-out, dying and turnaround hooks. Torpedo drops are only checked for a vanished projectile so
// far (the drop's outcome flags are not read yet).

#include <cstdint>
#include <map>
#include <vector>

#include "Sound/Records/SO_PilotBanterTypes.h"
#include "String/CR_String.h"
#include "Utility/CR_Singleton.h"

struct utlRandom;

// One category's lines in play order: a line is drawn among the last c entries and swapped into
// the history ring, so it cannot recur until h = n - c other lines were picked.
struct soPilotBanterShuffleBag
{
    explicit soPilotBanterShuffleBag(int32_t lineCount);
    int32_t Pick(utlRandom* random);

    std::vector<int32_t> lines;
    int32_t candidates = 1;
    int32_t history = 0;
    int32_t ring = 0;
};

class soPilotBanter : public crSingleton<soPilotBanter>
{
public:
    static constexpr const char* SettingsPath = "global/sound/dialogue/pilotbantersettings";
    static constexpr int32_t NationalityCount = 3;

    soPilotBanter();
    ~soPilotBanter() override;
    soPilotBanter(const soPilotBanter&) = delete;
    soPilotBanter& operator=(const soPilotBanter&) = delete;

    void Update(float) {}

    // The set an entity speaks with: its own (resetting the generic picks), else, for an AI
    // aircraft or when forced, the generic list of its pilot nationality (0 American, 1 British,
    // 2 German: none). Null when there is none.
    const soPilotBanterVoiceOvers* ChooseSet(const soPilotBanterVoiceOvers* own, int32_t entityIndex,
                                             int32_t nationality, bool aiAircraftOrForced);
    // Picks a line of the category and hands it to the speech manager as generic banter; the
    // line's index, or -1 (no lines, an empty sound id, no speech manager).
    int32_t PlayCategory(const soPilotBanterVoiceOvers* set, int32_t category, bool response);
    // The nearest active aircraft other than the speaker and the player that is no enemy of the
    // speaker's team, within FindResponseRadius x scale on each axis; -1 when none.
    int32_t FindResponder(int32_t speaker, float radiusScale) const;

    // ---- Reactions ----
    void OnDamage(int32_t source, int32_t target);
    void OnEntityDying(int32_t victim, int32_t killer);
    // A projectile of a weapon kind was fired (kind 5: a torpedo).
    void OnProjectileFired(int32_t projectile, int32_t weaponKind);
    void OnBailOut(int32_t entity);
    void OnAmDying(int32_t entity);
    void OnPlayerTurnaround();
    void OnPlayerTurnaroundCeiling();
    // The entity's pilot nationality (its plane type's); -1 when unknown.
    static int32_t NationalityOf(int32_t entity);
    // Replaces the plane-type lookup of NationalityOf; null puts it back.
    typedef int32_t (*NationalityQuery)(int32_t entity);
    static void SetNationalityQuery(NationalityQuery query);
    // Speaking: for an entity; with a response; by a friendly AI near the player.
    void Speak(int32_t entity, int32_t category);
    void SpeakWithResponse(int32_t speaker, int32_t category, int32_t responseCategory);
    void SpeakNearPlayer(int32_t category, float radiusScale);

    // The tuning in use (EnemyVORatio is 0 in German).
    const soPilotBanterSettings& GetSettings() const { return *m_settings; }
    float GetEnemyVORatio() const { return m_enemyVORatio; }
    const char* GetSettingsName() const { return m_settingsName; }
    int32_t GetPlayerTeam() const { return m_playerTeam; }
    int32_t GetPlayerIndex() const { return m_playerIndex; }
    int32_t GetLastGenericPick(int32_t nationality) const;
    // The bag of a category of a set; null when the set is unknown or the category empty.
    soPilotBanterShuffleBag* GetBag(const soPilotBanterVoiceOvers* set, int32_t category);

private:
    void AddShuffleState(const soPilotBanterVoiceOvers* set);
    const soPilotBanterVoiceOvers* SetOf(int32_t entity, bool force);
    bool IsEnemy(int32_t entity) const;
    bool IsFriendlyAI(int32_t entity) const;
    static float Draw();

    struct ShuffleState
    {
        std::vector<soPilotBanterShuffleBag*> bags;
    };

    const soPilotBanterSettings* m_settings = nullptr;
    const char* m_settingsName = SettingsPath;
    float m_enemyVORatio = 0.5f;
    int32_t m_playerTeam = 0;
    int32_t m_playerIndex = -1;
    int32_t m_lastPick[NationalityCount] = {-1, -1, -1};
    std::map<const soPilotBanterVoiceOvers*, ShuffleState> m_shuffle;
};
