# The kit's transport (its own floor) against memcpy, a plain byte sum and a plain UDP echo.
target_link_libraries(${name} PRIVATE tw_kit_transport)
