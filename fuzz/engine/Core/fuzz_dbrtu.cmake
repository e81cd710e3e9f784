# The database fuzz targets share the types they load.
target_sources(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support/FZ_DatabaseStart.cpp
               ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/Database/DB_AllKindsTypes.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source/Database)
target_link_libraries(${name} PRIVATE tw_database)
