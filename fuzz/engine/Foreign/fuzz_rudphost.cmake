# The transport host lives in the development networking floor.
target_link_libraries(${name} PRIVATE tw_devnet)
