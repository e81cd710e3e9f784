add_dependencies(${name} tw_data_terrains)
