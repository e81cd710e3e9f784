target_link_libraries(${name} PRIVATE tw_animation)
# Seeds: the data's skeletons, made by twanim.
file(GLOB TW_SKELETON_SEED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/animation/*.rgs.txt)
tw_fuzz_seeds(${name} skeleton twanim build .w32 ${TW_SKELETON_SEED_SOURCES})
