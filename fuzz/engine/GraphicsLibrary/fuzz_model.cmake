target_link_libraries(${name} PRIVATE tw_gfxlib)
# Seeds: the data's models, made by twmodel.
file(GLOB TW_MODEL_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/models/*.model.txt)
tw_fuzz_seeds(${name} model twmodel build .msf ${TW_MODEL_SEED_SOURCES})
