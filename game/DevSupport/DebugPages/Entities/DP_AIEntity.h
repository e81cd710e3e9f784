#pragma once
// "AI Entity": an inspector of one entity of the running mission. The selection comes from the
// "Select Entity" slider, a click on the entity in the 3-D view or, on opening, the entity nearest
// the camera. It shows the entity's identity, health, damage, position, speed and flags, draws
// axes, control-surface settings and weapon and effect points of chosen entities, forces the
// render instance's level of detail, kills the entity, its squad or every aircraft and vehicle
// in a dragged rectangle, and shows the goal names the AI publishes.
// Kills act only in development runs and only on entities of the running mission.

#include <cstdint>
#include <string>
#include <vector>

#include "DevSupport/TW_DebugDrawing.h"
#include "DevSupport/TW_DebugPageManager.h"
#include "Maths/MA_Quaternion.h"

class aiEntity;
class twDebugControlButton;
class twDebugControlFloat;

// The goal names of one entity slot: the texts are the AI's constant strings.
struct aiEntityGoalNames
{
    int32_t count = 0;
    const char* names[4] = {};
};

// The per-entity drawing switches, made the first time a switch is used on the entity.
struct aiEntityDebugToggles
{
    int32_t entityId = -1;
    bool drawControlSurfaces = false;
    bool drawTrainDebugInfo = false;
    bool drawEntityAxis = false;
    bool drawWeaponFirePoints = false;
    bool drawCollisionModel = false;
};

// Whether a debug ace kill of a part of the kind kills the whole entity: not for a turret; for an
// engine only when every other engine part is destroyed (damage state 1).
bool dpAIEntity_IsWholeKill(int32_t kind, const std::vector<int32_t>& otherEngineStates);

struct aiActionQueue;
struct aiFlightControls;
struct aiKnowledgeComplex;
struct aiLogicComplex;
struct aiTurret;
class dpAIEntity : public twDebugPage
{
public:
    enum Button : int32_t
    {
        Button_ControlSurfaces = 0,
        Button_TrainDebug = 1,
        Button_Axis = 2,
        Button_CollisionModel = 3,
        Button_FirePoints = 4,
        Button_OrbitCamera = 5,
        Button_FollowCamera = 6,
        Button_Count = 7
    };
    enum Slider : int32_t
    {
        Slider_Select = 0,
        Slider_ForceLOD = 1,
        Slider_Health = 2,
        Slider_BombDoor = 3,
        Slider_Gear = 4,
        Slider_Count = 5
    };

    // One row of the context menu: "ID: %d", "Kill", "Kill Squad" or a part's name.
    struct MenuRow
    {
        std::string label;
        int32_t part = -1;  // the hit location's index in the collision model, -1 for the fixed rows
    };

    dpAIEntity();
    ~dpAIEntity() override;

    void Render() override;
    void RenderAlways() override;
    void Update(float dt) override;
    void UpdateAlways(float dt) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnMissionRestart() override;
    void OnEntityDied(int32_t entityId) override;

    void SelectEntity(int32_t id);
    // The active entity nearest the main camera (ties to the later one); nothing when none.
    void SelectNearestEntity();
    void SelectNearestEntity(const maVector3D& camera);
    void PressButton(Button button);

    // Goal names published by the AI (no effect without a page, for a null text or a slot
    // beyond the table).
    static void SetEntityGoalName(int32_t slot, const char* text);
    static void PushEntityGoalName(int32_t slot, const char* text);
    static dpAIEntity* GetInstance();

    // "<none>", the first name, then "%s[%s]" of each further name and the text so far.
    std::string DescribeGoal(int32_t slot) const;
    // The text lines of the selected entity (none without one).
    std::vector<std::string> BuildLines() const;
    // The words of the physics damage bits (engine, pilot, ailerons, elevator, rudder).
    static std::string DamageWords(uint32_t damageWord);
    // "Controls%s: al ... th ... band ...": "<AG>" for bit 8 of the flag word, then the aileron,
    // elevator, rudder and throttle of the controls record.
    static std::string ControlsLine(const aiFlightControls& controls);
    // "Turrets: " and "[%d/%d]" per turret record: its target's id and the id it aims at (-1 none).
    static std::string TurretsLine(const aiTurret* turrets, int32_t count);
    // "Experience Level: %s    Logic: %s (%d)" of a complex AI aircraft's logic properties (the
    // level's name, the record's name and archive index); "... Unknown ..." without a record (null name).
    static std::string ExperienceLine(int32_t level, const char* logicName, int32_t index);
    // "Conductor Fitness/Accuracy/SpotsOnMe/BombsLeft: ..." of a complex AI aircraft.
    static std::string ConductorLine(float fitness, float accuracy, int32_t spotsOnMe, int32_t bombsLeft,
                                     int32_t knowledgeCount);
    // The living enemies (another team, active) that see the entity: their knowledge's hostile
    // target or one of their turrets' targets is it.
    static int32_t SpottersOf(const aiEntity& target);
    // "Targets: enemy %d friend %d" (the known enemies, the friendly target), then " P(..)", " S(..)",
    // " T(..)", " C(..)" for each of the four priority slots that holds a priority: its state and
    // its strategic mark (' ' for 0, 'S' for 1, '?' for 2, the value before an evaluation, and any other).
    static std::string TargetsLine(const aiKnowledgeComplex& knowledge);
    // "<F>", "<N>" or "<slot + 1>", then "Objective: %s (id=%d)" of the logic record's objective
    // kind and order; a forced goal objective follows squad or script orders.
    static std::string ObjectiveLine(const aiLogicComplex& logic, bool followsSquad);
    // The plan's front action: "Empty Plan (no action)", "Attain Trajectory (tgt %d)",
    // "DiveBombing(...)" by its stage, "FollowPath (type ...)" or the action's name.
    static std::string DescribeAction(const aiActionQueue& queue);
    // The bombs still carried by the entity's bomb groups (0 without).
    static int32_t BombsLeft(const aiEntity& entity);
    // "[taxiing] " and so on for the flight mode bits 0x1, 0x2, 0x40, 0x80, 0x100, 0x10, 0x400, in that order.
    static std::string FlightModeWords(uint32_t modeFlags);
    // Shows the buttons and sliders the selected entity's type has (without a selection buttons
    // 0-5 are hidden and the rest left as they are).
    void UpdateVisibility();
    // The control-surface settings at a pose: a red arc of radius 2.5 (12 segments) in the plane
    // of the right and up axes from min(0, aileron x pi) to max(0, aileron x pi), a yellow line
    // along the right axis to -5 x rudder and a violet one along the up axis to -5 x elevator.
    static void AddControlSurfaces(twDebugLineBatch& batch, const maVector3D& position, const maQuaternion& orientation,
                                   float aileron, float elevator, float rudder);
    // A train car: circles of radius 0.2 (10 segments) at its bogies, its axes at size 1 and a
    // yellow line between its couplings, along its forward axis.
    static void AddTrainCar(twDebugLineBatch& batch, const maVector3D& position, const maQuaternion& orientation,
                            float frontBogie, float rearBogie, float frontCoupling, float rearCoupling);
    // The world lines of the frame: the hovered entity's collision model and those toggled on.
    const twDebugLineBatch& GetBatch() const { return m_batch; }
    // A line from the position to each of the four priority slots' centres of the knowledge: colour
    // 0 for an empty slot, green for a ready one, red for a possible one, black otherwise.
    static void AddKnowledgeLines(twDebugLineBatch& batch, const maVector3D& from, const aiKnowledgeComplex& knowledge);
    // Where the plan's front action steers the aircraft at the position: a FlyToPosition's point;
    // an AttainTrajectory's target entity's position plus the offset turned by the target's
    // orientation, moved the stand-off towards the aircraft when the approach keeps one. False
    // for other actions, an empty plan or a target that names no entity.
    static bool PlanPoint(const aiActionQueue& queue, const maVector3D& from, maVector3D* point);
    // The selected complex AI aircraft's knowledge lines (and its plan line, 0xFF00FFFF, last) of
    // the last render.
    const twDebugLineBatch& GetTargetLines() const { return m_targetLines; }
    // The level of detail of an entity's render instance (planes, vehicles, trains and the ship).
    struct RenderLod
    {
        int32_t* forced = nullptr;  // the level the renderer is held to (-1 its own choice)
        int32_t current = -1;       // the level drawn last
        int32_t count = 0;          // the entity type's levels
        std::string model;          // the instance's actor
    };
    // Null forced field without an instance.
    static RenderLod FindRenderLod(int32_t entityId);
    // Holds the instance to the level clamped to -1 .. count - 1 (-1 lets the renderer choose);
    // false without an instance.
    static bool ForceRenderLod(int32_t entityId, int32_t level);
    // "LOD %d of [0 -> %d] (%s)", empty without an instance.
    static std::string DescribeLod(int32_t entityId);
    // Whether the aircraft's plane type has bomb doors and landing gear (false for other types).
    static bool HasBombDoors(int32_t entityId);
    static bool HasLandingGear(int32_t entityId);

    // A fire point's label at its world position.
    struct PointLabel
    {
        maVector3D position;
        std::string text;
    };
    // The entity's weapon points (eight categories), turret locators and effect points: axes of
    // size 0.75 into the batch and a "%s[%d]" label each.
    static std::vector<PointLabel> AddFirePoints(twDebugLineBatch& batch, int32_t entityId);

    // The context menu's rows for the entity (none for an id that names no entity).
    std::vector<MenuRow> BuildMenuRows(int32_t entityId) const;
    // Acts on a row of the entity's menu as a click would; false when the row does nothing.
    bool ChooseMenuRow(int32_t entityId, int32_t row);
    // Kills every aircraft and vehicle within 600 units of the camera whose projection lies in
    // the rectangle (edges included) when its diagonal is longer than 10 pixels; the count killed.
    int32_t KillInRectangle(float x0, float y0, float x1, float y1);
    int32_t KillInRectangle(float x0, float y0, float x1, float y1, const maVector3D& camera);
    // What follows a debug ace kill of a part of the kind, as after the player's own: the player's
    // entry of the time manager's per-entity scales becomes (s, (1 - s) / d, 1) with s the super slow
    // motion scale and d the kind's success duration (nothing when d is not positive or the player
    // has no entry), an ace-kill state change is raised (state 5 for a whole kill, 4 for the part
    // alone, the network time or -1, s and the kind) and the cutscene manager's "AceKill"
    // sequence, when it has one, plays on the entity.
    static void AceKillAftermath(int32_t player, int32_t entityId, int32_t kind, bool wholeKill, float superSlow,
                                 float successDuration);
    // Kills the entity with the named death sequence (the death-sequence list's choice).
    bool KillWithDeathSequence(const char* deathName);

    int32_t GetSelectedEntity() const { return m_selected; }
    int32_t GetHoveredEntity() const { return m_hovered; }
    bool IsMenuOpen() const { return m_menuOpen; }
    int32_t GetMenuEntity() const { return m_menuEntity; }
    size_t GetGoalTableSize() const { return m_goalNames.size(); }
    const aiEntityDebugToggles* FindToggles(int32_t entityId) const;
    twDebugControlButton* GetButton(Button button) const { return m_buttons[size_t(button)]; }
    twDebugControlFloat* GetSlider(Slider slider) const { return m_sliders[size_t(slider)]; }
    const twDebugPopupList& GetDeathSequenceList() const { return m_deathList; }
    const std::vector<std::string>& GetDeathSequenceNames() const { return m_deathNames; }

private:
    static void OnButton(void* data);
    static void OnSlider(twDebugControlFloat* control, void* data);
    static void OnDeathSequence(const char* text);
    aiEntityDebugToggles& Toggles(int32_t entityId);
    // The entity of the running mission behind the id; null for -1, an id beyond the table or
    // an empty slot.
    static aiEntity* Entity(int32_t id);
    static bool MayKill();
    void PickEntityUnderMouse();
    void DrawMenu();
    void ResolveMenuClick(float x, float y);
    // The sliders, and the buttons from 10 below the text's running position (70 without text),
    // each visible one the font's line height + 10 below the previous.
    void LayOut(float textEnd);

    int32_t m_selected = -1;
    int32_t m_hovered = -1;
    std::vector<aiEntityGoalNames> m_goalNames;
    bool m_menuOpen = false;
    bool m_menuOffsetCaptured = false;
    float m_anchorX = 0.0f, m_anchorY = 0.0f;  // also the drag start
    float m_menuOffsetX = 0.0f, m_menuOffsetY = 0.0f;
    int32_t m_menuEntity = -1;
    // The entity the menu killed, until the statistics count its death (reported once).
    int32_t m_killCounting = -1;
    float m_killDeathsBefore = 0.0f;
    bool m_dragging = false;
    bool m_rectangleFinished = false;
    float m_rectangleEndX = 0.0f, m_rectangleEndY = 0.0f;
    struct ButtonBinding
    {
        dpAIEntity* page;
        Button button;
    };
    ButtonBinding m_buttonBindings[Button_Count] = {};
    std::vector<twDebugControlButton*> m_buttons;  // owned by the page's control list
    std::vector<twDebugControlFloat*> m_sliders;   // owned by the page's control list
    std::vector<aiEntityDebugToggles*> m_toggles;   // owned
    twDebugPopupList m_deathList;
    std::vector<std::string> m_deathNames;
    int32_t m_sliderEntityCount = 0;
    twDebugLineBatch m_batch;
    twDebugLineBatch m_targetLines;
};
