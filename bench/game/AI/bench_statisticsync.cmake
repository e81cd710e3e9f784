# The match's peer mesh of the fuzz targets (fuzz/support/FZ_PeerMesh.h).
target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/support)
target_link_libraries(${name} PRIVATE tw_game tw_aitypes tw_airoutes tw_network)
