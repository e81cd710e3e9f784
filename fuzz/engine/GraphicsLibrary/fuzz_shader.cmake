# The shader text reader of the graphics library (no device: nothing is compiled).
target_link_libraries(${name} PRIVATE tw_gfxlib)
