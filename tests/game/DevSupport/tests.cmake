# The font and render-control helpers of the graphics library tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
# The headless GL device of the systems-proxy tests.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
# The profile registry is filled from several threads.
set(TW_TEST_LABELS threads)
# The network page's peer is a second process: the mesh tests' driver (made with those tests).
add_dependencies(${name} ng_mesh_driver)
target_compile_definitions(${name} PRIVATE NG_MESH_DRIVER="$<TARGET_FILE:ng_mesh_driver>")
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Network/Mesh)
# The entity inspector's tests run over the AI tests' mission of plain entities.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/AI)
# The database tree fixture of the core tests (the physics tweaker's plane records).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
# The cityscape tests' city (the cityscape page).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Cityscape)
# The collision tests' box prototypes (the ace-kill occlusion page's aircraft).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/Collision)
# The slot cameras' mission (the camera pages' slew-camera steps).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/Graphics/Cameras)
# The effect runtime tests' prototypes of timed components (the effects page's bounding boxes).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Effects)
