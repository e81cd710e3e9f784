target_link_libraries(${name} PRIVATE tw_gfxlib)
# Seeds: the data's texture packs in the plain-file form, made by twtexpack.
file(GLOB_RECURSE TW_TEXPACK_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*.texpack.txt)
tw_fuzz_seeds(${name} "texture pack" twtexpack file "" ${TW_TEXPACK_SEED_SOURCES})
