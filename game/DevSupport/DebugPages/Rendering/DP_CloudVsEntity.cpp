/*
 * Prints the cloud cache's text lines on the page and draws two overlays, each behind its own
 * radio switch. The text and the line overlay get the cache from one lookup, which prefers the
 * override, falls back to the query manager and may find none. For the lines, a small adapter lets
 * the cache draw into a batch that the page keeps between frames. The camera labels bypass the
 * cache and ask the cloudscape about each entity directly.
 */
#include "DevSupport/DebugPages/Rendering/DP_CloudVsEntity.h"

#include "AI/Squads/AI_QueryManager.h"
#include "AI/World/AI_CloudIntersectionCache.h"
#include "AI/World/AI_Entity.h"
#include "AI/World/AI_EntityManager.h"
#include "DevSupport/TW_DebugControls.h"
#include "Graphics/Simulation/Cameras/GFX_Camera.h"
#include "Graphics/Environmental/GFX_Cloudscape.h"
#include "SL_Camera.h"

namespace
{
// Borrowed pointer, not deleted here, so the cache must stay alive for as long as it is set.
const aiCloudIntersectionCache* s_cacheOverride = nullptr;

const aiCloudIntersectionCache* dpCloud_Cache()
{
    if (s_cacheOverride != nullptr)
        return s_cacheOverride;
    const aiQueryManager* queries = aiQueryManager::GetInstance();
    return queries != nullptr ? queries->GetCloudCache() : nullptr;
}

// The cache's debug drawing into the page's lines; its texts print at the projected point.
class dpCloudDraw : public aiCloudCacheDebugDraw
{
public:
    // Holds the batch by reference and so must not outlive it; RenderAlways builds one on the
    // stack for each draw.
    explicit dpCloudDraw(twDebugLineBatch& batch) : m_batch(batch) {}
    void Line(const maVector3D& from, const maVector3D& to, uint32_t colour) override { m_batch.Add(from, to, colour, colour); }
    void Text(const maVector3D& at, float right, float up, uint32_t colour, const char* text) override
    {
        // The text goes through "%s" so that a percent sign in it is not read as a format. The
        // upward offset changes sign: 10 up becomes -10.
        twDebugPage_PrintAtWorld(at, maVector2D(right, -up), colour, "%s", text);
    }

private:
    twDebugLineBatch& m_batch;
};
}  // namespace

void dpCloudVsEntity::SetCacheOverride(const aiCloudIntersectionCache* cache) { s_cacheOverride = cache; }

dpCloudVsEntity::dpCloudVsEntity() : twDebugPage("Cloud vs entity testing", "Tarnwing", twDebugPage::kInputFlag)
{
    m_camera = new twDebugControlRadioButton("Show camera-entity tests", "Hide camera-entity tests", false);
    m_camera->SetPosition({44.0f, 128.0f});
    AddControl(m_camera);
    m_entities = new twDebugControlRadioButton("Show entity-entity tests", "Hide entity-entity tests", false);
    m_entities->SetPosition({44.0f, 160.0f});
    AddControl(m_entities);
}

std::vector<std::string> dpCloudVsEntity::BuildLines()
{
    std::vector<std::string> lines;
    if (const aiCloudIntersectionCache* cache = dpCloud_Cache())
        cache->WriteDebugPage(lines);
    return lines;
}

std::string dpCloudVsEntity::CameraLabel(const maVector3D& camera, const maVector3D& entity)
{
    // Two clouds with an opacity of 0.5 between the points give "2:0.50".
    return twDebug_Format("%d:%.02f", int32_t(gfxCloudscape_CountCloudsOnLine(camera, entity)),
                          gfxCloudscape_GetOpacityThroughLine(camera, entity));
}

void dpCloudVsEntity::Render()
{
    twDebugPage::Render();
    float y = 192.0f;
    const float step = twDebug_LineStep(0.7f, 2.5f);
    for (const std::string& line : BuildLines())
    {
        twDebug_PrintText(line.c_str(), 44.0f, y, 0.7f, twDebugColour_White);
        y += step;
    }
}

void dpCloudVsEntity::RenderAlways()
{
    if (m_entities->GetState())
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        // Made the first time the overlay draws, so GetBatch returns null until then. The entity
        // count is only a starting capacity, as the vector still grows when needed.
        if (m_batch == nullptr)
        {
            m_batch = std::make_unique<twDebugLineBatch>();
            m_batch->lines.reserve(size_t(manager != nullptr ? manager->GetEntityCount() : 0));
        }
        // Cleared before the cache lookup: last frame's lines would otherwise pile up, or stay on
        // screen once the cache is gone.
        m_batch->lines.clear();
        if (const aiCloudIntersectionCache* cache = dpCloud_Cache())
        {
            dpCloudDraw draw(*m_batch);
            cache->DrawDebug(draw);
        }
        m_batch->Draw();
    }
    if (m_camera->GetState())
    {
        const aiEntityManager* manager = aiEntityManager::GetInstance();
        const slCamera* camera = gfxCamera_GetMainCamera();
        // Leaves the whole method, so anything drawn independently of the camera labels has to
        // come before this block.
        if (manager == nullptr || camera == nullptr)
            return;
        maVector3D eye;
        camera->GetPosition(&eye);
        for (int32_t id = 0; id < manager->GetEntityCount(); ++id)
        {
            const aiEntity* entity = manager->GetEntity(id);
            float x = 0.0f, y = 0.0f;
            if (entity == nullptr || !entity->IsActive() || !twDebugPage_WorldToScreen(entity->position, &x, &y))
                continue;
            twDebugPage_PrintAt(maVector2D(x - 10.0f, y - 15.0f), twDebugColour_White, "%s",
                                CameraLabel(eye, entity->position).c_str());
        }
    }
}
