# The level's city is built by twcity's library and loaded on the null device of the graphics tests.
target_link_libraries(${name} PRIVATE tw_citytool tw_packer)
# The cloud texture packs are built from the data's descriptions by twtexpack's library.
target_link_libraries(${name} PRIVATE tw_texpacktool)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source
                                           ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Cityscape)
# The train-track tests write their piece models with twmodel's library.
target_link_libraries(${name} PRIVATE tw_modeltool)
# The environment records register themselves from static objects; their tests use the database
# fixture and the file-system test helpers.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
# The cloudscape tests build their cloud populations with the cloud tests' helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsEngine/Source/Clouds
                                           ${CMAKE_SOURCE_DIR}/engine/GraphicsEngine/Source/Clouds)
# The night lights' picture runs the frame chain of the graphics tests on the GL test device.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
# The landmark tests build the data's landmark chunks with twswarm's library.
target_link_libraries(${name} PRIVATE tw_swarmtool)
# and the Windmill's collision shape with twphys's.
target_link_libraries(${name} PRIVATE tw_phystool)
# The terrain's GL pictures are compared with reference pictures beside the tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_ENVIRONMENT_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_ENVIRONMENT_TESTS)
target_compile_definitions(${name} PRIVATE
                           TW_ENVIRONMENT_REFERENCE_DIR="${CMAKE_SOURCE_DIR}/tests/game/Graphics/Environmental/reference")
