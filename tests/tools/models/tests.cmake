target_link_libraries(${name} PRIVATE tw_modeltool)
# The demo model of the data is compared with a fresh build.
add_dependencies(${name} tw_data_models)
