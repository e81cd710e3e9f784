# The reader is compiled in alone; it registers the screen size with the options screen, so it
# links the floor that holds that screen.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/game/Metagame/ME_GraphicsSettings.cpp
                               ${CMAKE_SOURCE_DIR}/game/Metagame/ME_SettingsFile.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/game)
target_link_libraries(${name} PRIVATE tw_game_state)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/graphicssettings/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_graphicssettings)
