# The ticket check of a secure connect, both sides.
target_link_libraries(${name} PRIVATE tw_kit_transport)
