/*
 * Supplies the default answers to the transport's questions about addresses: which URLs this
 * station offers, and in what order a peer's URLs stand. Local URLs are built from the interface
 * table, while a peer's list is regrouped against a copy of our own. Resolving needs no work here,
 * so its call context is finished before the method returns.
 */
#include "kit/Transport/Sockets/TransportAdapter.h"

#include "kit/Calls/Core/CallContext.h"
#include "kit/Core/Diagnostics/EventLog.h"
#include "kit/Core/Threads/MutexPrimitive.h"
#include "kit/Transport/Addresses/InterfaceTable.h"
#include "kit/Transport/Addresses/URLGroup.h"

namespace Ostrel
{
TransportAdapter& TransportAdapter::GetDefault()
{
    // Created on first use and not deleted at exit, so it remains usable while other static
    // objects are destroyed.
    static TransportAdapter* adapter = new TransportAdapter();
    return *adapter;
}

bool TransportAdapter::GetLocalURLs(StationURLList& out)
{
    InterfaceTable table;
    table.Build();
    if (table.GetCount() == 0)
    {
        if (EventLog::GetLevel() <= EventLog::Warning)
            EventLog::Log(EventLog::Warning, "%s",
                          "TransportAdapter::GetLocalURLs: no interface present. Check if there is at least one "
                          "network adapter set up.");
        return false;
    }
    // The list may already hold URLs, so success is judged by growth, not by its size.
    const size_t before = out.size();
    for (uint32_t i = 0; i < table.GetCount(); ++i)
    {
        const InterfaceTable::Entry& entry = table.GetEntry(i);
        if ((entry.flags & InterfaceTable::Loopback) != 0)
            continue;
        StationURL url("prudp:/");
        url.SetAddress(entry.GetAddressText().CStr());
        out.push_back(url);
    }
    // With loopback interfaces only, the first one is offered after all, so a true result means at
    // least one URL was added.
    if (out.size() == before)
    {
        StationURL url("prudp:/");
        url.SetAddress(table.GetEntry(0).GetAddressText().CStr());
        out.push_back(url);
    }
    return true;
}

bool TransportAdapter::ResolveURL(CallContext* context, StationURL&)
{
    if (context == nullptr || !context->Start())
        return false;
    context->SetSuccess();
    return true;
}

void TransportAdapter::FilterURLs(const StationURLList& own, CriticalSection* ownLock, StationURLList& peer)
{
    // The lock is held just for the copy, which keeps the grouping and ordering outside it. With a
    // null lock, the caller must make sure that own does not change meanwhile.
    StationURLList ownCopy;
    {
        if (ownLock != nullptr)
            ownLock->Enter();
        ownCopy = own;
        if (ownLock != nullptr)
            ownLock->Leave();
    }
    const URLGroup ownGroup(ownCopy);
    URLGroup peerGroup(peer);
    URLGroup::OrderPublicFirst(ownGroup, peerGroup);
    peer = peerGroup.GetURLs();
}

uint32_t TransportAdapter::GetIPAddress(const StationURL& url)
{
    // The URL's address was set (and a host name resolved) when its text was parsed.
    return url.GetInetAddress().GetIP();
}
}  // namespace Ostrel
