target_link_libraries(${name} PRIVATE tw_physics tw_terrain)
add_dependencies(${name} tw_data_terrains)
