# The render-control helpers of the graphics library tests (the subtitle player's font and draws).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/GraphicsLibrary/Source)
# The video records are database types: linked as objects so that their registration is always in.
target_link_libraries(${name} PRIVATE tw_aitypes tw_airoutes)
# The video records are taken through the database tool and back.
add_dependencies(${name} twdb)
# The loading animation on GL: the headless device, the data's movie as the data build made it,
# the frame written as PNG.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/systemsproxy/Graphics)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_STB_FRONTEND_TESTS REQUIRED IMPORTED_TARGET stb)
target_link_libraries(${name} PRIVATE PkgConfig::TW_STB_FRONTEND_TESTS)
add_dependencies(${name} tw_data_movies)
# The fixed-image screen on GL draws the data's demo page as the data build made it.
add_dependencies(${name} tw_data_textures)
# The plane view draws the planes' pictures of the data's frontend/.
add_dependencies(${name} tw_data_frontend_pictures)
# The plane view's crew comes from the crew wad of the mission-load data.
add_dependencies(${name} tw_data_mission_load)
# The video screen's sound test plays a short clip that the video encoder makes.
target_link_libraries(${name} PRIVATE tw_videotool)
# The file-system fixture of the engine tests (the type files written by the network UI types test).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
# The scripted flow of the network UI tests (the leaderboard texts).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/NetworkUI/Source)
