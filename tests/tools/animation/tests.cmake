target_link_libraries(${name} PRIVATE tw_animtool)
# The demo skeleton and animation of the data are read back.
add_dependencies(${name} tw_data_skeletons tw_data_animations)
