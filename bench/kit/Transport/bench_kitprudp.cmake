# The kit's streams against the engine's reliable transport (development networking floor).
target_link_libraries(${name} PRIVATE tw_kit_transport tw_devnet)
