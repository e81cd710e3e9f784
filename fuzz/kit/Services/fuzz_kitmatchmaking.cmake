# The matchmaking protocols' replies and the notification requests (kit/Services).
target_link_libraries(${name} PRIVATE tw_kit_services)
