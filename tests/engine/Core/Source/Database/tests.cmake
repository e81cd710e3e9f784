# The database tests link the database, and a static library whose only file
# registers a class that nothing references by name.
target_link_libraries(${name} PRIVATE tw_database)
add_library(tw_test_dbregistered STATIC ${CMAKE_CURRENT_LIST_DIR}/Registered/DB_RegisteredInLibrary.cpp)
target_link_libraries(tw_test_dbregistered PUBLIC tw_database)
tw_link_registering_library(${name} tw_test_dbregistered)
# The folder and file tests use the file-system test helpers.
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/Core/Source)
