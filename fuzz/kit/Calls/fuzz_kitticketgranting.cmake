# The ticket-granting protocol's request and answer readers.
target_link_libraries(${name} PRIVATE tw_kit_transport)
