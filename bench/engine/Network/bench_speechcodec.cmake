# The speech codec lives in the network layer; Opus (Debian's libopus) is the peer.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_OPUS REQUIRED IMPORTED_TARGET opus)
target_link_libraries(${name} PRIVATE tw_network PkgConfig::TW_BENCH_OPUS)
