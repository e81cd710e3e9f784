# Keys from their text form; seeds from twkitseeds (the seed step is the decompression target's).
target_link_libraries(${name} PRIVATE tw_kit_plugins)
add_dependencies(${name} fuzz_kitplugin_seeds)
