target_link_libraries(${name} PRIVATE tw_animation)
# Seeds: the data's animations, made by twanim.
file(GLOB TW_ANIMATION_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/animation/*.rga.txt)
tw_fuzz_seeds(${name} animation twanim build .w32 ${TW_ANIMATION_SEED_SOURCES})
