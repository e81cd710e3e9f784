# The test server's request readers are built into the target from tools/kitserver.
target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_MatchMaking.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_Games.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_RowRecord.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_Friends.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_AccountManagement.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_Authentication.cpp
               ${CMAKE_SOURCE_DIR}/tools/kitserver/KV_AccountStore.cpp)
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tools/kitserver)
target_link_libraries(${name} PRIVATE tw_kit_services PkgConfig::TW_SQLITE)
