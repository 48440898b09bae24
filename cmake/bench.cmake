# The programs tools/bench runs under Wine. The benchmark is a command, not a test: nothing
# here is registered with ctest.

# The yardsticks, built exactly as Prumo.exe is, so the comparison is of code, not flags: Prumo's
# form made of the system's controls in their default look, and one empty window.
add_executable(bench_plain_form WIN32 tests/bench/plain_form.cpp tests/bench/plain_form.rc)
set_target_properties(bench_plain_form PROPERTIES OUTPUT_NAME bench-plain-form)
prumo_target(bench_plain_form)
# The form's table (a header) from the window layer; its manifest is Prumo's.
target_include_directories(bench_plain_form PRIVATE ${PRUMO_GENERATED})
target_link_libraries(bench_plain_form PRIVATE prumo_window comctl32)
target_link_options(bench_plain_form PRIVATE ${PRUMO_WIN32_LINK} -municode -s)
set_source_files_properties(tests/bench/plain_form.rc PROPERTIES OBJECT_DEPENDS ${PRUMO_GENERATED}/Prumo.manifest)

add_executable(bench_minimal_window WIN32 tests/bench/minimal_window.cpp)
set_target_properties(bench_minimal_window PROPERTIES OUTPUT_NAME bench-minimal-window)
prumo_target(bench_minimal_window)
target_link_options(bench_minimal_window PRIVATE ${PRUMO_WIN32_LINK} -municode -s)

# A program that only starts and ends: what any process costs.
add_executable(bench_bare_program WIN32 tests/bench/bare_program.cpp)
set_target_properties(bench_bare_program PROPERTIES OUTPUT_NAME bench-bare-program)
prumo_target(bench_bare_program)
target_link_options(bench_bare_program PRIVATE ${PRUMO_WIN32_LINK} -municode -s)

# The timer, a console program that starts the others and prints the figures.
add_executable(bench_measure tests/bench/measure.cpp)
set_target_properties(bench_measure PROPERTIES OUTPUT_NAME bench-measure)
prumo_target(bench_measure)
target_link_libraries(bench_measure PRIVATE prumo_test_driver prumo_test_hooks_on psapi advapi32)
target_include_directories(bench_measure PRIVATE tests/gui_double)
target_link_options(bench_measure PRIVATE ${PRUMO_WIN32_LINK} -municode)
add_dependencies(bench_measure Prumo prumo_testable bench_plain_form bench_minimal_window bench_bare_program openvpn_gui_standin openvpn_gui_double)
