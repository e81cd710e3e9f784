target_link_libraries(${name} PRIVATE tw_gfxlib)
# Seeds: the data's textures, made by twtex.
file(GLOB TW_DDS_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/textures/*.dds.txt)
tw_fuzz_seeds(${name} DDS twtex build "" ${TW_DDS_SEED_SOURCES})
