# The kit's payload plug-ins (their own floor) against zlib, libdeflate and bare Nettle.
target_link_libraries(${name} PRIVATE tw_kit_plugins PkgConfig::TW_LIBDEFLATE)
