#pragma once
// What the remote debug tool sees: elements with an id that the current session
// announces (nodes holding child nodes and pages, pages listing links to content,
// text streams carrying bytes to the tool). Elements register with the current
// session when constructed and leave its registry when destroyed; without a
// session they work locally and send nothing.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "DebugTweaker/FW_DebugProtocol.h"
#include "String/CR_String.h"
#include "Utility/UTL_RTTI.h"

class fwRemoteDebugSession;

enum : int32_t
{
    fwDebugKind_Node = 0,
    fwDebugKind_Page = 1,
    fwDebugKind_Content2 = 2,
    fwDebugKind_Content3 = 3,
    fwDebugKind_TextStream = 4,
    fwDebugKind_TableView = 5,
    fwDebugKind_RecordTweaker = 6,
};

enum : int32_t
{
    fwDebugUpdate_Ask = 0,
    fwDebugUpdate_Always = 1,
    fwDebugUpdate_Interval = 2,
};

// Link kind of an element shown with a plugin.
constexpr uint32_t fwDebugLink_Plugin = 6;

class fwDebugElement
{
public:
    fwDebugElement(const crString& name, int32_t kind, bool needsEnabling, int32_t updateMode);
    virtual ~fwDebugElement();
    fwDebugElement(const fwDebugElement&) = delete;
    fwDebugElement& operator=(const fwDebugElement&) = delete;

    // Element announcement on id 0: id, kind byte, name characters.
    virtual void Announce(fwDebugConnection& connection);
    // The element's current content; nothing for most kinds.
    virtual void SendState(fwDebugConnection& connection);
    // A message the tool addressed to this element; ignored unless a kind handles it.
    virtual void HandleMessage(uint8_t type, uint32_t length, const uint8_t* payload);
    virtual bool NeedsUpdate() { return true; }

    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    const crString& GetName() const { return m_name; }
    int32_t GetKind() const { return m_kind; }
    bool NeedsEnabling() const { return m_needsEnabling != 0; }
    int32_t GetUpdateMode() const { return m_updateMode; }
    void SetUpdateInterval(float seconds) { m_updateInterval = seconds; }
    bool IsEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    // Whether an update tick should send this element's state now (and notes the time).
    bool ShouldUpdate();

    // Set by the session that holds the element in its registry.
    void SetRegistered(bool registered) { m_registered = registered; }

protected:
    struct NoRegistration {};
    // The session's own root node: placed in its registry by the session itself.
    fwDebugElement(const crString& name, int32_t kind, bool needsEnabling, int32_t updateMode, NoRegistration);

private:
    uint32_t m_id = 0;
    crString m_name;
    int32_t m_kind;
    uint32_t m_needsEnabling;
    int32_t m_updateMode;
    float m_updateInterval = 1.0f;
    float m_lastUpdate = 0.0f;
    std::atomic<bool> m_enabled{false};
    bool m_registered = false;
};

class fwDebugPage;

class fwDebugNode : public fwDebugElement
{
public:
    explicit fwDebugNode(const crString& name);
    ~fwDebugNode() override;

    virtual const utlRTTI* GetTypeInfo() const;
    static const utlRTTI& TypeInfo();

    void AddChildNode(fwDebugNode* child);
    void AddPage(fwDebugPage* page);
    void RemovePage(fwDebugPage* page);
    fwDebugPage* FindPage(const char* name) const;
    // The parent's type-0 message naming this node, then the children and pages.
    void SendTree(fwDebugConnection& connection);
    // The session at the top of this node's tree, or null.
    fwRemoteDebugSession* GetSession();

    fwDebugNode* GetParent() const { return m_parent; }
    const std::vector<fwDebugNode*>& GetChildren() const { return m_children; }
    const std::vector<fwDebugPage*>& GetPages() const { return m_pages; }

protected:
    fwDebugNode(const crString& name, NoRegistration);

private:
    std::vector<fwDebugNode*> m_children;
    std::vector<fwDebugPage*> m_pages;
    fwDebugNode* m_parent = nullptr;
};

struct fwDebugLink
{
    fwDebugElement* element = nullptr;
    uint32_t kind = 0;
    crString pluginName;
};

// A link's bytes: element id, link kind, and for plugin links the plugin's index
// (an unregistered plugin, -1, has no encoding and adds nothing).
std::vector<uint8_t> fwDebugLink_BuildPayload(uint32_t elementId, uint32_t linkKind, int32_t pluginIndex);

class fwDebugPage : public fwDebugElement
{
public:
    explicit fwDebugPage(const crString& name);
    ~fwDebugPage() override;

    void AddLink(fwDebugElement* element, uint32_t linkKind, const crString& pluginName);
    void AddLinkQuiet(fwDebugElement* element, uint32_t linkKind);
    void RemoveLink(fwDebugElement* element);
    void AddText(const crString& text) { m_texts.push_back(text); }
    // Names this page to its owner node, then sends its links.
    void SendLinks(fwDebugConnection& connection);

    fwDebugNode* GetOwner() const { return m_owner; }
    void SetOwner(fwDebugNode* owner) { m_owner = owner; }
    const std::vector<fwDebugLink>& GetLinks() const { return m_links; }

private:
    std::vector<fwDebugLink> m_links;
    std::vector<crString> m_texts;
    fwDebugNode* m_owner = nullptr;
};

class fwDebugTextStream : public fwDebugElement
{
public:
    fwDebugTextStream(const crString& name, bool needsEnabling, int32_t updateMode);
    fwDebugTextStream(const crString& name, uint32_t capacity, bool needsEnabling, int32_t updateMode);
    ~fwDebugTextStream() override;

    // From any thread: straight to the attached connection, else into the buffer when
    // the stream has one, else dropped.
    void Write(uint32_t length, const void* bytes);
    // Flushes the buffer in messages of at most 16000 bytes.
    void SendState(fwDebugConnection& connection) override;
    // Streams without a buffer send later writes straight to this connection.
    void AttachConnection(fwDebugConnection* connection);
    // Forgets the connection when it is the attached one (it is going away).
    void DetachConnection(fwDebugConnection* connection);

    size_t GetBufferedSize();

private:
    void SendBytes(fwDebugConnection& connection, const uint8_t* bytes, size_t length);

    std::vector<uint8_t> m_buffer;
    uint32_t m_capacity = 0;
    fwDebugConnection* m_connection = nullptr;
    std::mutex m_lock;
};
