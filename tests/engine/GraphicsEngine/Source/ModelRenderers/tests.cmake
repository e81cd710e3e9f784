# The model renderers, on the graphics library's null device, with the animation tests' skeleton images.
target_link_libraries(${name} PRIVATE tw_model_renderers)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                                           ${CMAKE_SOURCE_DIR}/tests/engine/Animation)
# The GL test draws the data build's two-bone strip (models/twobone.msf, animation/twobone.rgs.w32).
add_dependencies(${name} tw_data)
