# The gathering holders and the gathering adapter (kit/Services).
target_link_libraries(${name} PRIVATE tw_kit_services)
