#include "RUDP_Startup.h"

#include "RUDP_Impair.h"

#include "Tracing/CR_Log.h"
#include "Utility/EN_Environment.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

// The interface watch: a route-netlink socket subscribed to link and address
// changes stands in for the change signal, and getifaddrs lists the interfaces.

namespace
{
// Interfaces one scan may report; the table keeps RUDP_MAX_INTERFACES of them.
constexpr int kScanCapacity = 128;

struct rudpWatchState
{
    std::mutex lock;
    std::atomic<int> startCount{0};
    int initialised = -1;           // -1 before start-up and after shut-down, 0 while running
    bool watching = false;          // the watch exists
    int changeSocket = -1;          // netlink socket, -1 when the system gives none
    std::atomic<bool> changeSignalled{false};
    rudpInterfaceScan scan = nullptr;
    rudpInterface table[RUDP_MAX_INTERFACES];
    int count = 0;
    int connected = 0;
    bool overflowReported = false;
};

rudpWatchState& State()
{
    static rudpWatchState state;
    return state;
}

const char* ConnectivityName(int type)
{
    switch (type)
    {
    case RUDP_CONNECTIVITY_ADHOC: return "ad hoc";
    case RUDP_CONNECTIVITY_MANAGED: return "managed";
    case RUDP_CONNECTIVITY_UNMANAGED: return "unmanaged";
    default: return "<unknown>";
    }
}

const char* InternetName(int state)
{
    switch (state)
    {
    case RUDP_INTERNET_NONE: return "no internet";
    case RUDP_INTERNET_AVAILABLE: return "internet available";
    default: return "<unknown>";
    }
}

void TraceInterface(const char* change, const rudpInterface& record)
{
    if (!enEnvironment_HasOption("nlaTrace"))
        return;
    crLog_Info("%s interface %s\nService name: %s\nConnectivity type: %s\nInternet state: %s\n", change,
               record.adapterName, record.serviceName, ConnectivityName(record.connectivityType),
               InternetName(record.internetState));
}

void CopyName(char* out, size_t size, const char* name)
{
    std::snprintf(out, size, "%s", name ? name : "");
}

bool IsLinkLocal(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
    {
        const uint32_t host = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
        return (host & 0xFFFF0000u) == 0xA9FE0000u; // 169.254/16
    }
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LINKLOCAL(&a);
}

// The system's interfaces: every interface that is up and not a loop-back. One that
// is running with a routable address is unmanaged (connected); one with only
// link-local addresses is ad hoc; the rest are unknown.
int ScanSystemInterfaces(rudpInterface* out, int capacity)
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        crLog_Error("getifaddrs encountered an error (%d).\n", errno);
        return -1;
    }

    struct Seen
    {
        bool running;
        bool routable;
        bool linkLocal;
        bool haveIPv4;
        char address[INET6_ADDRSTRLEN];
    };
    Seen seen[kScanCapacity];
    int count = 0;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (!entry->ifa_name || (entry->ifa_flags & IFF_LOOPBACK) || !(entry->ifa_flags & IFF_UP))
            continue;
        int index = -1;
        for (int i = 0; i < count; ++i)
        {
            if (std::strncmp(out[i].adapterName, entry->ifa_name, sizeof(out[i].adapterName) - 1) == 0)
            {
                index = i;
                break;
            }
        }
        if (index < 0)
        {
            if (count >= capacity || count >= kScanCapacity)
                continue;
            index = count++;
            std::memset(&out[index], 0, sizeof(out[index]));
            CopyName(out[index].adapterName, sizeof(out[index].adapterName), entry->ifa_name);
            out[index].internetState = RUDP_INTERNET_UNKNOWN;
            out[index].connectivityType = RUDP_CONNECTIVITY_UNKNOWN;
            seen[index] = Seen{};
        }
        Seen& s = seen[index];
        s.running = s.running || (entry->ifa_flags & IFF_RUNNING) != 0;
        const sockaddr* address = entry->ifa_addr;
        if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6))
            continue;
        if (IsLinkLocal(address))
        {
            s.linkLocal = true;
            continue;
        }
        s.routable = true;
        // The service name shows the first IPv4 address, else the first IPv6 one.
        if (address->sa_family == AF_INET && !s.haveIPv4)
        {
            inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, s.address, sizeof(s.address));
            s.haveIPv4 = true;
        }
        else if (address->sa_family == AF_INET6 && !s.address[0])
        {
            inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, s.address, sizeof(s.address));
        }
    }
    freeifaddrs(list);

    for (int i = 0; i < count; ++i)
    {
        const Seen& s = seen[i];
        CopyName(out[i].serviceName, sizeof(out[i].serviceName), s.address[0] ? s.address : out[i].adapterName);
        if (s.running && s.routable)
            out[i].connectivityType = RUDP_CONNECTIVITY_UNMANAGED;
        else if (s.running && s.linkLocal)
            out[i].connectivityType = RUDP_CONNECTIVITY_ADHOC;
        else
            out[i].connectivityType = RUDP_CONNECTIVITY_UNKNOWN;
    }
    return count;
}

bool SameRecord(const rudpInterface& a, const rudpInterface& b)
{
    return std::strcmp(a.serviceName, b.serviceName) == 0 && a.internetState == b.internetState &&
           a.connectivityType == b.connectivityType;
}

bool CountsAsConnected(const rudpInterface& record)
{
    return record.connectivityType == RUDP_CONNECTIVITY_MANAGED ||
           record.connectivityType == RUDP_CONNECTIVITY_UNMANAGED;
}

// Brings the table up to date with a fresh scan and counts the connected interfaces.
void ReadInterfaces(rudpWatchState& state)
{
    rudpInterface current[kScanCapacity];
    const int found = (state.scan ? state.scan : ScanSystemInterfaces)(current, kScanCapacity);
    if (found >= 0)
    {
        const int n = found > kScanCapacity ? kScanCapacity : found;
        bool present[RUDP_MAX_INTERFACES] = {};
        for (int i = 0; i < n; ++i)
        {
            current[i].adapterName[sizeof(current[i].adapterName) - 1] = 0;
            current[i].serviceName[sizeof(current[i].serviceName) - 1] = 0;
            int index = -1;
            for (int j = 0; j < state.count; ++j)
            {
                if (std::strcmp(state.table[j].adapterName, current[i].adapterName) == 0)
                {
                    index = j;
                    break;
                }
            }
            if (index >= 0)
            {
                present[index] = true;
                if (!SameRecord(state.table[index], current[i]))
                {
                    state.table[index] = current[i];
                    TraceInterface("Changed", current[i]);
                }
                continue;
            }
            if (state.count >= RUDP_MAX_INTERFACES)
            {
                if (!state.overflowReported)
                    crLog_Error("Interface table full (%d interfaces); interface %s ignored.\n", RUDP_MAX_INTERFACES,
                                current[i].adapterName);
                state.overflowReported = true;
                continue;
            }
            present[state.count] = true;
            state.table[state.count++] = current[i];
            TraceInterface("Added", current[i]);
        }
        // Interfaces that have gone: the last entry moves into the freed place.
        for (int j = 0; j < state.count;)
        {
            if (present[j])
            {
                ++j;
                continue;
            }
            TraceInterface("Deleted", state.table[j]);
            --state.count;
            state.table[j] = state.table[state.count];
            present[j] = present[state.count];
        }
    }

    state.connected = 0;
    for (int j = 0; j < state.count; ++j)
    {
        if (CountsAsConnected(state.table[j]))
            ++state.connected;
    }

    if (enEnvironment_HasOption("nlaTraceAll"))
    {
        if (state.count == 0)
        {
            crLog_Info("No known interfaces.");
        }
        else
        {
            crLog_Info("%d known interfaces, %d considered connected - dumping info.", state.count, state.connected);
            for (int j = 0; j < state.count; ++j)
                TraceInterface("Existing", state.table[j]);
        }
    }
}

// Opens the change signal; -1 when the system offers none.
int OpenChangeSocket()
{
    int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return -1;
    sockaddr_nl local;
    std::memset(&local, 0, sizeof(local));
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) < 0)
    {
        const int saved = errno;
        close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// True when the change signal fired since the last call; drains what the system sent.
bool TakeChangeSignal(rudpWatchState& state)
{
    bool changed = state.changeSignalled.exchange(false);
    if (state.changeSocket >= 0)
    {
        char buffer[8192];
        for (;;)
        {
            const ssize_t got = recv(state.changeSocket, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (got > 0)
            {
                changed = true;
                continue;
            }
            // ENOBUFS: the kernel dropped notifications; the interfaces must be read again.
            if (got < 0 && errno == ENOBUFS)
            {
                changed = true;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
    }
    return changed;
}
} // namespace

int rudp_initialize()
{
    rudpWatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.startCount.load() == 0)
    {
        state.count = 0;
        state.connected = 0;
        state.overflowReported = false;
        state.changeSignalled.store(false);
        state.changeSocket = -1;
        state.watching = true;
        if (!state.scan)
        {
            state.changeSocket = OpenChangeSocket();
            if (state.changeSocket < 0)
            {
                crLog_Error("Interface watch could not start (error %d); the network counts as available.\n", errno);
                state.watching = false;
            }
        }
        if (state.watching)
            ReadInterfaces(state);
        state.initialised = 0;
        rudp_impair_from_command_line();
    }
    state.startCount.fetch_add(1);
    return 0;
}

void rudp_deinitialize()
{
    rudpWatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.startCount.load() <= 0)
        return;
    if (state.startCount.fetch_sub(1) != 1)
        return;
    if (state.changeSocket >= 0)
        close(state.changeSocket);
    state.changeSocket = -1;
    state.watching = false;
    state.count = 0;
    state.connected = 0;
    state.initialised = -1;
}

int rudp_initialize_count()
{
    return State().startCount.load();
}

int rudp_network_available()
{
    rudpWatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.watching)
        return 0;
    if (TakeChangeSignal(state))
        ReadInterfaces(state);
    return state.connected > 0 ? 0 : -1;
}

int rudp_interface_count()
{
    rudpWatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.count;
}

int rudp_interface_connected_count()
{
    rudpWatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.connected;
}

void rudp_set_interface_scan(rudpInterfaceScan scan)
{
    rudpWatchState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.scan = scan;
}

void rudp_signal_interface_change()
{
    State().changeSignalled.store(true);
}
