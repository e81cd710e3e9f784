target_link_libraries(${name} PRIVATE tw_clouds)
# Seeds: the demo sky's density map, and its population as a seed of the population target, both
# written by twclouds from the demo level's density source and the mission's generation record.
set(map_seed ${CMAKE_BINARY_DIR}/fuzz/seeds/${name}/demo_dogfight.cdm.w32)
set(population_seed ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudpop/demo_dogfight_sky.pop)
set(sky_record ${CMAKE_SOURCE_DIR}/data/databases/global/missions/demo_dogfight/cloudscapeGenerationProperties.db.xml)
set(sky_source ${CMAKE_SOURCE_DIR}/data/levels/demo/cloudscape/demo_dogfight.cdm.txt)
add_custom_command(OUTPUT ${map_seed} ${population_seed}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/${name}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_cloudpop
                   COMMAND twclouds sky ${sky_record} ${sky_source} ${map_seed} ${population_seed}
                   DEPENDS twclouds ${sky_record} ${sky_source}
                   COMMENT "Making the cloud density map fuzz seed"
                   VERBATIM)
add_custom_target(${name}_seeds DEPENDS ${map_seed} ${population_seed})
add_dependencies(${name} ${name}_seeds)
