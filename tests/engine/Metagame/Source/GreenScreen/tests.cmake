target_link_libraries(${name} PRIVATE tw_greenscreen tw_metadb)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Metagame/Source/Database)
