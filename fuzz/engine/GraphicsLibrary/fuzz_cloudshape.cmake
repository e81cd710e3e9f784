target_link_libraries(${name} PRIVATE tw_clouds)
# Seeds: the demo cloudscape's shape files, made with the cloud layer target's seeds.
add_dependencies(${name} fuzz_cloudscape_seeds)
