#pragma once
// One playing timeline: the root of a loaded movie or a movie clip inside it. A stage owns its
// display list (depth -> instance id), its playback position, its frame labels, the focus among
// its child clips and the shader collection published on its clip object. Frame commands reach it
// through a stage operand; everything else about its instances goes through the instance manager.

#include "UI/Resources/QLN_RenderParameters.h"
#include "UI/Stage/QLN_ShaderCollection.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class pdrOperand;
class pdrScriptObject;
class qlnAnimation;
class qlnResource;
class qlnStageOperand;
class utlLinearAllocator;

// A fixed budget of map nodes shared by all stages; taking past the capacity is fatal (logged with
// the pool's name) and the caller goes on without the node.
class qlnStageNodePool
{
public:
    qlnStageNodePool(const char* name, uint32_t capacity) : m_name(name), m_capacity(capacity) {}
    bool Take();
    void Give() { --m_used; }
    uint32_t GetUsed() const { return m_used; }
    uint32_t GetCapacity() const { return m_capacity; }
    void SetCapacity(uint32_t capacity) { m_capacity = capacity; }
    const char* GetName() const { return m_name; }

private:
    const char* m_name;
    uint32_t m_capacity;
    uint32_t m_used = 0;
};

// "quillane stage instance mapping" (4096) and "quillane frame labels" (1024).
qlnStageNodePool& qlnStageInstanceMappingPool();
qlnStageNodePool& qlnStageFrameLabelPool();

class qlnStage
{
public:
    static constexpr uint32_t MaxChildren = 512;
    static constexpr uint32_t LabelLength = 32;
    static constexpr int32_t NoFocus = -1;

    qlnStage();
    ~qlnStage();
    qlnStage(const qlnStage&) = delete;
    qlnStage& operator=(const qlnStage&) = delete;

    // The object searched for names a clip object lacks (the movie-clip methods); null for none.
    static void SetMovieClipMethods(pdrScriptObject* methods);

    // Host operations.
    void Update();
    void QueueKeyPress(int32_t key) { m_pendingKeys.push_back(key); }
    bool KeyPress(int32_t key);
    bool ReceiveEvent(int32_t event, int32_t key);
    bool FocusAtPoint(float x, float y);
    void SetStateFlag(bool loop) { m_stateFlag = loop; }
    void SetStateValue(uint32_t colour) { m_backgroundColour = colour; }
    void SetPlaying(bool playing) { m_playing = playing; }
    void GotoFrame(uint32_t frame);
    void GotoLabel(const char* label);
    void SetRenderParameters(const qlnRenderParameters& parameters);
    // The frame's render commands of this root stage: the two headers, the stage header, its
    // transform and its instance scene. Fatal (nothing written) when the stage is no timeline's.
    void BuildRootScene(utlLinearAllocator* allocator, float viewportWidth, float viewportHeight);
    // The commands of the display list between this stage's shader pushes and pops; the number
    // of shaders pushed. The build-scene entry of every timeline instance.
    uint32_t BuildInstanceScene(uint32_t id, utlLinearAllocator* allocator);
    void Release();

    // Frame-command operations (through the stage operand).
    void PlaceInstance(uint32_t id, uint32_t depth);
    void MoveInstance(uint32_t depth, const qlnRenderParameters& change);
    void RemoveInstance(uint32_t depth);
    // The instance at the depth, or InvalidId when the depth is empty.
    uint32_t GetInstanceAtDepth(uint32_t depth) const;
    void MarkFrameShown() { m_frameShown = true; }
    void MarkEndReached() { m_endReached = true; }
    void AddFrameLabel(const char* label);
    pdrOperand GetScriptObject() const;

    // Movie-clip method operations.
    void SetFocus(const char* target);
    static void SetFocusChain(qlnStage* parent, qlnStage* child);
    void LoadMovie(const char* name);

    // Instance-manager operations.
    void SetInstanceId(uint32_t id) { m_instanceId = id; }
    void InitScriptObject(const pdrOperand& clipObject);
    void ReinitScriptObjects();
    void Reset();

    // The movie whose characters the stage's frame commands name: the resource itself for a root
    // movie, else the movie of the stage that placed it.
    qlnAnimation* GetMovie() const;
    void SetMovie(qlnAnimation* movie) { m_movie = movie; }
    uint32_t GetFrameCount() const;

    uint32_t GetInstanceId() const { return m_instanceId; }
    uint32_t GetCurrentFrame() const { return m_currentFrame; }
    uint32_t GetCommandIndex() const { return m_commandIndex; }
    bool GetStateFlag() const { return m_stateFlag; }
    uint32_t GetStateValue() const { return m_backgroundColour; }
    bool IsPlaying() const { return m_playing; }
    bool IsEndReached() const { return m_endReached; }
    int32_t GetFocusedChild() const { return m_focusedChild; }
    qlnStage* GetParent() const { return m_parent; }
    void SetParent(qlnStage* parent) { m_parent = parent; }
    bool IsLinkVerified() const { return m_linkVerified; }
    void SetLinkVerified(bool verified) { m_linkVerified = verified; }
    // The frame of the label (cut to 32 characters), or 0.
    uint32_t FindFrameLabel(const char* label) const;
    uint32_t GetFrameLabelCount() const { return uint32_t(m_frameLabels.size()); }
    const std::map<uint32_t, uint32_t>& GetDisplayList() const { return m_displayList; }
    uint32_t GetPendingKeyCount() const { return uint32_t(m_pendingKeys.size()); }
    qlnShaderCollection& GetShaders() { return m_shaders; }

private:
    struct Kept
    {
        uint32_t m_depth;
        uint32_t m_id;
    };

    void Rewind();
    void ReleaseDisplayList();
    void AdvanceFrame(qlnStageOperand& context);
    void UpdateChildren(qlnStageOperand& context);
    // Kept instances with a reference each; false when the list is too long to keep.
    uint32_t TakeSnapshot(Kept* kept);
    void HandSnapshotBack(const Kept* kept, uint32_t count);
    void ClearFrameLabels();
    pdrOperand GetRootObject() const;
    qlnStage* GetTop();

    bool m_stateFlag = true;
    uint32_t m_commandIndex = 0;
    bool m_frameShown = false;
    bool m_endReached = false;
    uint32_t m_instanceId = 0;
    std::map<uint32_t, uint32_t> m_displayList;
    int32_t m_focusedChild = NoFocus;
    uint32_t m_backgroundColour = 255;
    bool m_playing = true;
    uint32_t m_currentFrame = 0;
    std::map<std::string, uint32_t> m_frameLabels;
    std::vector<int32_t> m_pendingKeys;
    qlnShaderCollection m_shaders;
    qlnStage* m_parent = nullptr;
    bool m_linkVerified = false;
    qlnAnimation* m_movie = nullptr;
};
