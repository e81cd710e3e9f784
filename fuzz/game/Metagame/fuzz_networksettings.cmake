# The reader and the settings file's line reader are compiled in alone; the held set is the
# network library's.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/game/Metagame/ME_NetworkSettings.cpp
                               ${CMAKE_SOURCE_DIR}/game/Metagame/ME_SettingsFile.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/game)
target_link_libraries(${name} PRIVATE tw_network)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/networksettings/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_networksettings)
