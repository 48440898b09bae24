# The release (tools/release): each test makes its releases of this checkout's HEAD in scratch
# folders of its own, building Prumo.exe from an export with the same toolchain; the signed
# one runs Prumo.exe under Wine in the project's prefix.
add_test(NAME release_refusals COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/release.test.sh refusals)
set_tests_properties(release_refusals PROPERTIES TIMEOUT 120)
# Two full builds of Prumo.exe, about 3 minutes each on a 2-core machine.
add_test(NAME release_reproducible COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/release.test.sh reproducible)
set_tests_properties(release_reproducible PROPERTIES TIMEOUT 1800)
# One full build, signed three times.
add_test(NAME release_signed COMMAND bash ${CMAKE_SOURCE_DIR}/tests/release/release.test.sh signed)
set_tests_properties(release_signed PROPERTIES TIMEOUT 1200)
