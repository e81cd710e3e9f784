# The account-management protocol's replies (kit/Services).
target_link_libraries(${name} PRIVATE tw_kit_services)
