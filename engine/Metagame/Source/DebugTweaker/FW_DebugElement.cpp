#include "DebugTweaker/FW_DebugElement.h"

#include <algorithm>

#include "DebugTweaker/FW_RemoteDebugSession.h"
#include "Tracing/CR_Log.h"
#include "Utility/CR_Time.h"

// ---------------------------------------------------------------------------
// Element

fwDebugElement::fwDebugElement(const crString& name, int32_t kind, bool needsEnabling, int32_t updateMode)
    : fwDebugElement(name, kind, needsEnabling, updateMode, NoRegistration{})
{
    if (fwRemoteDebugSession* session = fwRemoteDebugSession_GetCurrent())
        session->RegisterElement(this);
}

fwDebugElement::fwDebugElement(const crString& name, int32_t kind, bool needsEnabling, int32_t updateMode,
                               NoRegistration)
    : m_name(name), m_kind(kind), m_needsEnabling(needsEnabling ? 1 : 0), m_updateMode(updateMode)
{
}

fwDebugElement::~fwDebugElement()
{
    if (m_registered)
    {
        if (fwRemoteDebugSession* session = fwRemoteDebugSession_GetCurrent())
            session->UnregisterElement(this);
    }
}

void fwDebugElement::Announce(fwDebugConnection& connection)
{
    std::vector<uint8_t> payload;
    fwVarUInt::Encode(m_id).AppendTo(payload);
    payload.push_back(uint8_t(m_kind));
    payload.insert(payload.end(), m_name.c_str(), m_name.c_str() + m_name.size());
    fwDebugMessage::Send(connection, 0, fwDebugMessage_Announce, payload);
}

void fwDebugElement::SendState(fwDebugConnection&)
{
}

void fwDebugElement::HandleMessage(uint8_t, uint32_t, const uint8_t*)
{
}

bool fwDebugElement::ShouldUpdate()
{
    switch (m_updateMode)
    {
    case fwDebugUpdate_Ask:
        if (!NeedsUpdate())
            return false;
        m_lastUpdate = crTime_GetSeconds();
        return true;
    case fwDebugUpdate_Always:
        m_lastUpdate = crTime_GetSeconds();
        return true;
    case fwDebugUpdate_Interval:
    {
        const float now = crTime_GetSeconds();
        if (now - m_lastUpdate < m_updateInterval)
            return false;
        m_lastUpdate = now;
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Node

const utlRTTI& fwDebugNode::TypeInfo()
{
    static const utlRTTI s_type("fwDebugNode");
    return s_type;
}

fwDebugNode::fwDebugNode(const crString& name) : fwDebugElement(name, fwDebugKind_Node, true, fwDebugUpdate_Ask)
{
}

fwDebugNode::fwDebugNode(const crString& name, NoRegistration)
    : fwDebugElement(name, fwDebugKind_Node, true, fwDebugUpdate_Ask, NoRegistration{})
{
}

fwDebugNode::~fwDebugNode() = default;

const utlRTTI* fwDebugNode::GetTypeInfo() const
{
    return &TypeInfo();
}

void fwDebugNode::AddChildNode(fwDebugNode* child)
{
    if (!child)
        return;
    child->m_parent = this;
    m_children.push_back(child);
    if (fwRemoteDebugSession* session = GetSession())
        session->BroadcastNodeTree(child);
}

void fwDebugNode::AddPage(fwDebugPage* page)
{
    if (!page)
        return;
    page->SetOwner(this);
    m_pages.push_back(page);
    if (fwRemoteDebugSession* session = GetSession())
        session->BroadcastPageLinks(page);
}

void fwDebugNode::RemovePage(fwDebugPage* page)
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    if (found == m_pages.end())
        return;
    m_pages.erase(found);
    page->SetOwner(nullptr);
    if (fwRemoteDebugSession* session = GetSession())
    {
        std::vector<uint8_t> payload;
        fwVarUInt::Encode(page->GetId()).AppendTo(payload);
        session->BroadcastMessage(fwDebugMessage::Build(GetId(), 3, uint32_t(payload.size()), payload.data()));
    }
}

fwDebugPage* fwDebugNode::FindPage(const char* name) const
{
    for (fwDebugPage* page : m_pages)
    {
        if (page->GetName() == name)
            return page;
    }
    return nullptr;
}

void fwDebugNode::SendTree(fwDebugConnection& connection)
{
    std::vector<uint8_t> payload;
    fwVarUInt::Encode(GetId()).AppendTo(payload);
    fwDebugMessage::Send(connection, m_parent ? m_parent->GetId() : 0, 0, payload);
    for (fwDebugNode* child : m_children)
        child->SendTree(connection);
    for (fwDebugPage* page : m_pages)
        page->SendLinks(connection);
}

fwRemoteDebugSession* fwDebugNode::GetSession()
{
    fwDebugNode* top = this;
    while (top->m_parent)
        top = top->m_parent;
    if (!top->GetTypeInfo()->IsDerivedFrom(&fwRemoteDebugSession::SessionTypeInfo()))
        return nullptr;
    return static_cast<fwRemoteDebugSession*>(top);
}

// ---------------------------------------------------------------------------
// Page

std::vector<uint8_t> fwDebugLink_BuildPayload(uint32_t elementId, uint32_t linkKind, int32_t pluginIndex)
{
    std::vector<uint8_t> payload;
    fwVarUInt::Encode(elementId).AppendTo(payload);
    fwVarUInt::Encode(linkKind).AppendTo(payload);
    if (linkKind == fwDebugLink_Plugin)
        fwVarUInt::Encode(uint32_t(pluginIndex)).AppendTo(payload);
    return payload;
}

fwDebugPage::fwDebugPage(const crString& name) : fwDebugElement(name, fwDebugKind_Page, true, fwDebugUpdate_Ask)
{
}

fwDebugPage::~fwDebugPage() = default;

void fwDebugPage::AddLink(fwDebugElement* element, uint32_t linkKind, const crString& pluginName)
{
    if (!element)
        return;
    m_links.push_back(fwDebugLink{element, linkKind, pluginName});
    element->SetEnabled(IsEnabled());
    fwRemoteDebugSession* session = m_owner ? m_owner->GetSession() : nullptr;
    if (!session)
        return;
    const int32_t plugin = linkKind == fwDebugLink_Plugin ? session->FindPlugin(pluginName) : 0;
    session->BroadcastLink(this, fwDebugLink_BuildPayload(element->GetId(), linkKind, plugin));
}

void fwDebugPage::AddLinkQuiet(fwDebugElement* element, uint32_t linkKind)
{
    if (element)
        m_links.push_back(fwDebugLink{element, linkKind, crString()});
}

void fwDebugPage::RemoveLink(fwDebugElement* element)
{
    const auto found =
        std::find_if(m_links.begin(), m_links.end(), [element](const fwDebugLink& link) { return link.element == element; });
    if (found != m_links.end())
        m_links.erase(found);
}

void fwDebugPage::SendLinks(fwDebugConnection& connection)
{
    const uint32_t pageId = GetId();
    std::vector<uint8_t> payload;
    fwVarUInt::Encode(pageId).AppendTo(payload);
    fwDebugMessage::Send(connection, m_owner ? m_owner->GetId() : 0, 2, payload);

    fwRemoteDebugSession* session = m_owner ? m_owner->GetSession() : nullptr;
    auto findPlugin = [session](const crString& name) { return session ? session->FindPlugin(name) : -1; };
    for (const fwDebugLink& link : m_links)
    {
        const uint32_t elementId = link.element->GetId();
        switch (link.element->GetKind())
        {
        case fwDebugKind_Content2:
        {
            const int32_t plugin = link.kind == fwDebugLink_Plugin ? findPlugin(link.pluginName) : 0;
            fwDebugMessage::Send(connection, pageId, 0, fwDebugLink_BuildPayload(elementId, link.kind, plugin));
            break;
        }
        case fwDebugKind_Content3:
            fwDebugMessage::Send(connection, pageId, 0, fwDebugLink_BuildPayload(elementId, link.kind, 0));
            break;
        case fwDebugKind_TextStream:
        {
            const int32_t plugin = link.kind == fwDebugLink_Plugin ? findPlugin(link.pluginName) : 0;
            if (uint32_t(plugin) > fwDebugMessage_MaxPayload)
            {
                crLog_Info("WARNING: plugin '%s' has not been registered with the debug tweaker.\n",
                           link.pluginName.c_str());
                break;
            }
            fwDebugMessage::Send(connection, pageId, 0, fwDebugLink_BuildPayload(elementId, link.kind, plugin));
            static_cast<fwDebugTextStream*>(link.element)->AttachConnection(&connection);
            break;
        }
        default:
            crLog_Info("WARNING: unknown debug page element, you must add support for it.\n");
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// Text stream

fwDebugTextStream::fwDebugTextStream(const crString& name, bool needsEnabling, int32_t updateMode)
    : fwDebugElement(name, fwDebugKind_TextStream, needsEnabling, updateMode)
{
}

fwDebugTextStream::fwDebugTextStream(const crString& name, uint32_t capacity, bool needsEnabling, int32_t updateMode)
    : fwDebugElement(name, fwDebugKind_TextStream, needsEnabling, updateMode), m_capacity(capacity)
{
    m_buffer.reserve(capacity);
}

fwDebugTextStream::~fwDebugTextStream() = default;

void fwDebugTextStream::SendBytes(fwDebugConnection& connection, const uint8_t* bytes, size_t length)
{
    // Longer runs than one frame holds go out as several messages.
    while (length > 0)
    {
        const uint32_t n = uint32_t(std::min<size_t>(length, fwDebugMessage_ChunkSize));
        fwDebugMessage::Send(connection, GetId(), 0, n, bytes);
        bytes += n;
        length -= n;
    }
}

void fwDebugTextStream::Write(uint32_t length, const void* bytes)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (NeedsEnabling() && !IsEnabled())
        return;
    const uint8_t* data = static_cast<const uint8_t*>(bytes);
    if (m_connection)
        SendBytes(*m_connection, data, length);
    else if (m_capacity > 0)
        m_buffer.insert(m_buffer.end(), data, data + length);
}

void fwDebugTextStream::SendState(fwDebugConnection& connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    SendBytes(connection, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void fwDebugTextStream::AttachConnection(fwDebugConnection* connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_capacity == 0)
        m_connection = connection;
}

void fwDebugTextStream::DetachConnection(fwDebugConnection* connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_connection == connection)
        m_connection = nullptr;
}

size_t fwDebugTextStream::GetBufferedSize()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_buffer.size();
}
