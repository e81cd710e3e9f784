target_link_libraries(${name} PRIVATE tw_ui)
