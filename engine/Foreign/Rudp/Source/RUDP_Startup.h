#pragma once
// Counted start-up and shut-down of the network library, and the watch on the
// machine's network interfaces that tells whether any network is connected.

// 0, or -1 when the socket service cannot be started. Only the first call starts it.
int rudp_initialize();
// Counted shut-down; the last call ends the interface watch.
void rudp_deinitialize();
// Number of outstanding start-ups; above 0 while the library is started.
int rudp_initialize_count();
// 0 when a connected interface is known or no watch runs, -1 otherwise.
// Re-reads the interfaces when the watch has signalled a change.
int rudp_network_available();

// Interface record of the watch.
enum rudpInternetState
{
    RUDP_INTERNET_UNKNOWN   = 0,
    RUDP_INTERNET_NONE      = 1,
    RUDP_INTERNET_AVAILABLE = 2,
};

enum rudpConnectivity
{
    RUDP_CONNECTIVITY_ADHOC     = 0,
    RUDP_CONNECTIVITY_MANAGED   = 1,
    RUDP_CONNECTIVITY_UNMANAGED = 2,
    RUDP_CONNECTIVITY_UNKNOWN   = 3,
};

#define RUDP_MAX_INTERFACES 32

struct rudpInterface
{
    char adapterName[64];
    char serviceName[64];
    int  internetState;    // rudpInternetState
    int  connectivityType; // rudpConnectivity
};

// Number of interfaces in the watch's table, and how many count as connected.
int rudp_interface_count();
int rudp_interface_connected_count();

// Replaces the source of interface lists (null restores the system's), so that
// tests can feed interfaces of their own. The scan fills at most capacity records
// and returns how many it filled, or -1 on error. Call before rudp_initialize.
typedef int (*rudpInterfaceScan)(rudpInterface* out, int capacity);
void rudp_set_interface_scan(rudpInterfaceScan scan);
// Raises the watch's change signal as the system does when an interface changes.
void rudp_signal_interface_change();
