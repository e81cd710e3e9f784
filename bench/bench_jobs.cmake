# oneTBB and libdeflate are comparison baselines of the job-system benchmark only.
find_package(TBB REQUIRED CONFIG)
find_package(PkgConfig REQUIRED)
pkg_check_modules(TW_LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(${name} PRIVATE TBB::tbb PkgConfig::TW_LIBDEFLATE)
