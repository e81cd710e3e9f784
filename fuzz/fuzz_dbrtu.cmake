# The database fuzz targets share the types they load.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/FZ_DatabaseTypes.cpp)
target_link_libraries(${name} PRIVATE tw_database)
