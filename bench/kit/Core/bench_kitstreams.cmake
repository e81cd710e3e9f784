# The kit runtime is a floor of its own, outside the engine's core.
target_link_libraries(${name} PRIVATE tw_kit_core)
