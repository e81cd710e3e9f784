#pragma once
// A list of entities that changes only at Refresh: additions and removals are queued, so that a
// walk of the list in progress is not disturbed. Readers refresh before walking and skip entries
// the predicate rejects.

#include <algorithm>
#include <vector>

class aiEntity;

class aiEntityActivationList
{
public:
    typedef bool (*Predicate)(const aiEntity* entity);

    explicit aiEntityActivationList(Predicate predicate = nullptr) : m_predicate(predicate) {}

    void Reserve(size_t count) { m_entities.reserve(count); }
    // An addition cancels a pending removal of the same entity and the other way round; nothing
    // is queued twice.
    void Add(aiEntity* entity) { Queue(entity, m_additions, m_removals); }
    void Remove(aiEntity* entity) { Queue(entity, m_removals, m_additions); }

    void Refresh()
    {
        for (aiEntity* entity : m_additions)
            m_entities.push_back(entity);
        if (!m_removals.empty())
        {
            m_entities.erase(std::remove_if(m_entities.begin(), m_entities.end(),
                                            [this](aiEntity* entity) {
                                                return std::find(m_removals.begin(), m_removals.end(), entity) !=
                                                       m_removals.end();
                                            }),
                             m_entities.end());
        }
        m_additions.clear();
        m_removals.clear();
        m_dirty = false;
    }

    bool Accepts(const aiEntity* entity) const { return m_predicate == nullptr || m_predicate(entity); }
    const std::vector<aiEntity*>& GetEntities() const { return m_entities; }
    bool IsDirty() const { return m_dirty; }
    void Clear()
    {
        m_entities.clear();
        m_additions.clear();
        m_removals.clear();
    }

private:
    void Queue(aiEntity* entity, std::vector<aiEntity*>& queue, std::vector<aiEntity*>& opposite)
    {
        auto pending = std::find(opposite.begin(), opposite.end(), entity);
        if (pending != opposite.end())
            opposite.erase(pending);
        else if (std::find(queue.begin(), queue.end(), entity) == queue.end())
            queue.push_back(entity);
        m_dirty = true;
    }

    std::vector<aiEntity*> m_entities;
    std::vector<aiEntity*> m_additions;
    std::vector<aiEntity*> m_removals;
    Predicate m_predicate;
    bool m_dirty = false;
};
