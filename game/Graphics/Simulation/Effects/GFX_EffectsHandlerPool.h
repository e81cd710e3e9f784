#pragma once
// The per-entity effects handlers of one effect monitor: the handlers it owns (reserved to the
// mission's count of its entities, so nothing grows while a level loads) and a lookup from
// entity id to handler.

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

template <class Handler>
class gfxEffectsHandlerPool
{
public:
    explicit gfxEffectsHandlerPool(size_t capacity = 0) { m_owned.reserve(capacity); }
    ~gfxEffectsHandlerPool() { Clear(); }
    gfxEffectsHandlerPool(const gfxEffectsHandlerPool&) = delete;
    gfxEffectsHandlerPool& operator=(const gfxEffectsHandlerPool&) = delete;

    void Reserve(size_t capacity) { m_owned.reserve(capacity); }

    // Makes a handler (of Handler or a class derived from it) and owns it; the caller enters
    // it under its entity id.
    template <class Made = Handler, class... Arguments>
    Made* Create(Arguments&&... arguments)
    {
        Made* handler = new Made(std::forward<Arguments>(arguments)...);
        m_owned.push_back(handler);
        return handler;
    }
    void Enter(int32_t entityId, Handler* handler) { m_lookup[entityId] = handler; }
    // Null when the id has no handler.
    Handler* Find(int32_t entityId) const
    {
        const auto found = m_lookup.find(entityId);
        return found != m_lookup.end() ? found->second : nullptr;
    }

    size_t GetCount() const { return m_owned.size(); }
    size_t GetCapacity() const { return m_owned.capacity(); }
    // Ascending entity ids.
    const std::map<int32_t, Handler*>& GetLookup() const { return m_lookup; }

    // Destroys every owned handler in the order they were made and frees the storage.
    void Clear()
    {
        for (Handler* handler : m_owned)
            delete handler;
        std::vector<Handler*>().swap(m_owned);
        m_lookup.clear();
    }

private:
    std::vector<Handler*> m_owned;
    std::map<int32_t, Handler*> m_lookup;
};
