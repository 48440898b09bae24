# The programs tools/bench runs under Wine. The benchmark is a command, not a test: nothing
# here is registered with ctest.

# The yardstick: built exactly as Prumo.exe is, so the comparison is of code, not flags.
add_executable(bench_minimal_window WIN32 tests/bench/minimal_window.cpp)
set_target_properties(bench_minimal_window PROPERTIES OUTPUT_NAME bench-minimal-window)
prumo_target(bench_minimal_window)
target_link_options(bench_minimal_window PRIVATE ${PRUMO_WIN32_LINK} -municode -s)

# The timer, a console program that starts the others and prints the figures.
add_executable(bench_measure tests/bench/measure.cpp)
set_target_properties(bench_measure PROPERTIES OUTPUT_NAME bench-measure)
prumo_target(bench_measure)
target_link_libraries(bench_measure PRIVATE prumo_test_driver prumo_test_hooks_on psapi advapi32)
target_include_directories(bench_measure PRIVATE tests/gui_double)
target_link_options(bench_measure PRIVATE ${PRUMO_WIN32_LINK} -municode)
add_dependencies(bench_measure Prumo prumo_testable bench_minimal_window openvpn_gui_standin openvpn_gui_double)
