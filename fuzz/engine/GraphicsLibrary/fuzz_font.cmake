target_link_libraries(${name} PRIVATE tw_gfxlib)
# Seeds: the data's fonts, baked by twfont (one in each metrics encoding).
file(GLOB TW_FONT_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/fonts/*.font.txt)
tw_fuzz_seeds(${name} font twfont bake .w32 ${TW_FONT_SEED_SOURCES})
