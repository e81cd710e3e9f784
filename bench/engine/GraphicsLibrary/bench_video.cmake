# The benchmark encodes its 1280 x 720 video with the video tool's encoder and plays it.
target_link_libraries(${name} PRIVATE tw_video tw_videotool)
