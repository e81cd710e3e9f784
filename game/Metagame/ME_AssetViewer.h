#pragma once
// The asset viewer: a developer mode ("viewasset") that shows one art asset at a time in an empty
// world with the game's renderer. The root's child "AssetViewer" (meAssetViewerFlowNode) pushes
// the viewer's focus object; the option's value is the first asset shown and the tools load further
// ones through the database object "gfxAssetViewer" (method "LoadAsset"). Keys: "Activate" steps
// the asset's state, "Cancel" toggles the orbit and slew cameras, "PageLeft"/"PageRight" force a
// level of detail, four wingmen keys nudge two per-asset values.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Database/DB_NamedObject.h"
#include "GameFlow/FW_FlowNode.h"
#include "Maths/MA_Matrix.h"
#include "Maths/MA_Quaternion.h"
#include "Metagame/ME_AssetViewerPaths.h"
#include "Metagame/ME_FocusObject.h"
#include "Metagame/InGame/ME_InGameCommon.h"
#include "Metagame/ME_InputBindings.h"

class meAssetViewerFocusObject;
class meAssetViewerCamera;
struct dbMethodArguments;
struct ctlInputData;
struct gfxPlaneType;

// The database object the tools drive the viewer through: "LoadAsset" with a text.
class gfxAssetViewer : public dbNamedObject
{
public:
    static dbObjectType* GetStaticObjectType();
    dbObjectType* GetObjectType() const override { return GetStaticObjectType(); }

    meAssetViewerFocusObject* viewer = nullptr;
};

// "LoadAsset" through the object's type: a string argument with text loads it; any other
// argument, or a string without text, fails and leaves the shown asset.
bool gfxAssetViewer_CallLoadAsset(dbNamedObject* object, const char* path);
// The same with any arguments: the method's answer.
bool gfxAssetViewer_CallLoadAsset(dbNamedObject* object, const dbMethodArguments& arguments);

// The point the orbit camera turns around.
class FixedTarget
{
public:
    explicit FixedTarget(const maVector3D& position) : m_position(position) {}
    maVector3D GetPosition() const { return m_position; }
    // A whole city is seen around its middle.
    void SetPosition(const maVector3D& position) { m_position = position; }
    maQuaternion GetOrientation() const { return maQuaternion(1.0f, 0.0f, 0.0f, 0.0f); }

private:
    maVector3D m_position;
};

// What the viewer did, in order (tests read it): "release <kind>", "create <kind> <name>", the
// debug messages shown ("Showing Plane spitfire", "Forcing LOD 2" ...). A new viewer starts it
// again; the flow node empties it when the mode ends.
std::vector<std::string>& meAssetViewer_GetEventLog();

class meAssetViewerFocusObject : public meFocusObject, public meInGameCommon
{
public:
    explicit meAssetViewerFocusObject(fwFlowNode* owner);
    ~meAssetViewerFocusObject() override;

    // Replaces the shown asset: the old one goes first; a path the viewer refuses, one that
    // names no kind or whose asset cannot be made leaves it empty.
    void LoadAsset(const char* path);

    // The frame: input and asset update, the scene ended and the next one begun and rendered.
    void Update() override;
    bool UpdateInput() override;
    void Render() override;

    bool OnCancel(const ctlInputData& input);
    bool OnActivate(const ctlInputData& input);
    bool OnPageLeft(const ctlInputData& input);
    bool OnPageRight(const ctlInputData& input);
    bool OnFirstValueUp(const ctlInputData& input);
    bool OnFirstValueDown(const ctlInputData& input);
    bool OnSecondValueDown(const ctlInputData& input);
    bool OnSecondValueUp(const ctlInputData& input);

    int32_t GetAssetKind() const { return m_kind; }
    const std::string& GetAssetName() const { return m_name; }
    bool HasAsset() const { return m_kind != meAssetKind_None; }
    int32_t GetStateCounter() const { return m_stateCounter; }
    int32_t GetLodCount() const { return m_lodCount; }
    int32_t GetForcedLod() const { return m_forcedLod; }
    bool IsOrbitCameraActive() const { return m_orbit; }
    bool IsDead() const { return m_dead; }
    float GetFirstValue() const { return m_values[0]; }
    float GetSecondValue() const { return m_values[1]; }
    const FixedTarget& GetTarget() const { return *m_target; }
    gfxAssetViewer* GetDatabaseObject() const { return m_object; }
    // The camera's placement this frame (camera to world).
    maMatrix4x4 GetCameraMatrix() const;
    bool IsInputBound() const;

private:
    void Show(const std::string& message);
    void ReleaseAsset();
    bool CreateAsset(const meAssetViewerAsset& asset);
    void UpdateAsset(float frameTime);
    void ApplyForcedLod();
    void ApplyValues();
    void StateChange();
    void StepLod(int32_t step);
    void Nudge(int32_t which, float amount);
    // The shown asset's size: the orbit's distance follows it.
    float AssetRadius() const;
    // A shown plane's type in the plane registry (its propeller record) and its engines started.
    void StartPlaneEngines(const std::string& name, const dbNamedObject* settings);
    void ReleasePlaneType();

    std::unique_ptr<meInputBindings<meAssetViewerFocusObject, 32>> m_bindings;
    gfxAssetViewer* m_object = nullptr;
    std::unique_ptr<meAssetViewerCamera> m_camera;
    bool m_firstFrame = true;
    bool m_orbit = true;
    std::unique_ptr<FixedTarget> m_target;
    int32_t m_kind = meAssetKind_None;
    std::string m_name;
    int32_t m_stateCounter = 0;
    int32_t m_lodCount = 0;
    int32_t m_forcedLod = -1;
    int32_t m_lastLodShown = -1;
    bool m_dead = false;
    float m_values[2] = {0.0f, 0.0f};
    // What the viewer made for the asset (released in the reverse order).
    bool m_swarmActors = false;
    bool m_landmarks = false;
    bool m_city = false;
    int32_t m_instance = -1;
    std::unique_ptr<gfxPlaneType> m_planeType;
    bool m_ownsPlaneRegistry = false;
    bool m_ownsDebugMessages = false;
    bool m_ownsPlanet = false;
    float m_cityRadius = 0.0f;
};

class meAssetViewerFlowNode : public fwFlowNode
{
public:
    meAssetViewerFlowNode() = default;
    ~meAssetViewerFlowNode() override;

    meAssetViewerFocusObject* GetFocusObject() const { return m_focusObject; }

protected:
    // The in-level pools ("InLevel" for "AssetViewer"), pool "GeneralGame" until OnDeactivate, the
    // frame's render buffer and lights, the viewer and its first asset.
    void OnActivate() override;
    void OnStart() override;
    void OnStop() override;
    void OnDeactivate() override;

private:
    meAssetViewerFocusObject* m_focusObject = nullptr;
    bool m_poolPushed = false;
    bool m_renderBufferStarted = false;
};
