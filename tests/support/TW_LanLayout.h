#pragma once
// The layout of a networked test's machines, shared by the namespace fixture
// (TW_NetworkNamespaces.h) and scripts/lan.sh (which reads the lines below as they stand: keep
// each value on its own line, in double quotes). Machine k is 198.18.0.k on a /24 with no route
// out; each machine's veth end joins the bridge in the bridge's own namespace.

// The machines' network (a benchmarking range that exists only inside the namespaces).
constexpr const char* k_twLanSubnet = "198.18.0";
constexpr const char* k_twLanPrefixLength = "24";
// The bridge device in the bridge namespace.
constexpr const char* k_twLanBridge = "br0";
// The bridge namespace's name after the machines' common prefix.
constexpr const char* k_twLanBridgeSuffix = "br";
