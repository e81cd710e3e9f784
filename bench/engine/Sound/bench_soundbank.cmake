target_link_libraries(${name} PRIVATE tw_sound tw_soundbank_writer)
# The peer: libvorbisfile decoding the same Ogg Vorbis data, when its development files are there.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_BENCH_VORBISFILE QUIET IMPORTED_TARGET vorbisfile)
if(TW_BENCH_VORBISFILE_FOUND)
  target_link_libraries(${name} PRIVATE PkgConfig::TW_BENCH_VORBISFILE)
  target_compile_definitions(${name} PRIVATE TW_BENCH_HAVE_VORBISFILE=1)
endif()
