target_link_libraries(${name} PRIVATE tw_banktool)
# The demo banks are checked as the data build packs them.
add_dependencies(${name} tw_data)
