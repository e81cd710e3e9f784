# One password's key derivation through the account client's job on the kit scheduler, against
# the same 65,000 MD5 rounds on bare Nettle.
target_link_libraries(${name} PRIVATE tw_kit_services PkgConfig::TW_NETTLE)
