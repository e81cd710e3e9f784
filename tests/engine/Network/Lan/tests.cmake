# The local-network lobby tests run one driver process per machine, on 127.0.0.1 or inside
# network namespaces the tests make (those need CAP_NET_ADMIN and are skipped without it).
if(NOT TARGET ng_lan_driver)
  add_executable(ng_lan_driver ${d}/../LanDriver/NG_LanDriver.cpp)
  target_link_libraries(ng_lan_driver PRIVATE tw_network)
  tw_link_engine(ng_lan_driver)
endif()
add_dependencies(${name} ng_lan_driver)
target_compile_definitions(${name} PRIVATE NG_LAN_DRIVER="$<TARGET_FILE:ng_lan_driver>")
set(TW_TEST_LABELS net)
set(TW_TEST_TIMEOUT 90)
