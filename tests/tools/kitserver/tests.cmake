# Tests that start the kit's local online back end (twkitserver) as a process of its own.
set(TW_TEST_LABELS net)
set(TW_TEST_TIMEOUT 300)
add_dependencies(${name} kitserver)
# The account store is tested on its own too (a process killed in the middle of its work).
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_AccountStore.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitserver)
target_link_libraries(${name} PRIVATE PkgConfig::TW_SQLITE)
target_link_libraries(${name} PRIVATE tw_kit_services)
# The account service's requests are served in the test's own process too (its guest rules).
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_AccountManagement.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_Authentication.cpp)
# The game methods and the friends' protocols are served in the test's own process too.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_MatchMaking.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_Games.cpp ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_Friends.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_RowRecord.cpp)
# The UI flow's calls against the server.
target_link_libraries(${name} PRIVATE tw_kit_clientui)
