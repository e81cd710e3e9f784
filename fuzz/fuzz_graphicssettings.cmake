# The reader is compiled in alone: it needs only the core runtime.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/game/Metagame/ME_GraphicsSettings.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/game)
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/seeds/graphicssettings/ DESTINATION ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_graphicssettings)
