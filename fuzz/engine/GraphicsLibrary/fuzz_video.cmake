target_link_libraries(${name} PRIVATE tw_video)
# Seeds: small videos from the video encoder (WMV2 in ASF as the game's, one with a WMA sound track,
# and an FFV1 one of an odd width), so the fuzzing starts inside the container and the decoders.
set(TW_VIDEO_SEEDS ${CMAKE_BINARY_DIR}/fuzz/seeds/${name})
add_custom_command(OUTPUT ${TW_VIDEO_SEEDS}/wmv2.wmv ${TW_VIDEO_SEEDS}/sound.wmv ${TW_VIDEO_SEEDS}/ffv1.wmv
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${TW_VIDEO_SEEDS}
                   COMMAND twvideo ${TW_VIDEO_SEEDS}/wmv2.wmv 32 24 3 25
                   COMMAND twvideo ${TW_VIDEO_SEEDS}/sound.wmv 32 24 3 25 wmv2 22050
                   COMMAND twvideo ${TW_VIDEO_SEEDS}/ffv1.wmv 17 9 2 25 ffv1
                   DEPENDS twvideo
                   COMMENT "Making the video fuzz seeds"
                   VERBATIM)
add_custom_target(${name}_seeds DEPENDS ${TW_VIDEO_SEEDS}/wmv2.wmv ${TW_VIDEO_SEEDS}/sound.wmv
                                      ${TW_VIDEO_SEEDS}/ffv1.wmv)
add_dependencies(${name} ${name}_seeds)
