# The secure streams' packet seal against bare libsodium calls.
target_link_libraries(${name} PRIVATE tw_kit_transport PkgConfig::TW_SODIUM)
