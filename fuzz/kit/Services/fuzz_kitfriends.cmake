# The friends, competition and game protocols' replies (kit/Services).
target_link_libraries(${name} PRIVATE tw_kit_services)
