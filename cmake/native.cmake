# Native build: the setup logic's tests, and the shell tools' tests.
find_package(GTest REQUIRED)

add_executable(prumo_setup_tests
    tests/setup/automatic_service_test.cpp
    tests/setup/command_line_test.cpp
    tests/setup/credentials_test.cpp
    tests/setup/file_set_test.cpp
    tests/setup/gui_folders_test.cpp
    tests/setup/handoff_test.cpp
    tests/setup/health_test.cpp
    tests/setup/openvpn_log_test.cpp
    tests/setup/paths_test.cpp
    tests/setup/profile_test.cpp
    tests/setup/remove_test.cpp
    tests/setup/save_test.cpp
    tests/setup/server_port_test.cpp
    tests/setup/state_test.cpp
    tests/setup/unattended_test.cpp
)
target_link_libraries(prumo_setup_tests PRIVATE prumo_setup GTest::gtest_main)
prumo_target(prumo_setup_tests)
target_compile_definitions(prumo_setup_tests PRIVATE
    PRUMO_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/tests/fixtures")
add_test(NAME setup COMMAND prumo_setup_tests)
set_tests_properties(setup PROPERTIES TIMEOUT 120)

# The window's layout and palette are plain tables: tested natively, without the window,
# through the window layer's own include root.
add_library(prumo_window_tables INTERFACE)
prumo_layer_root(prumo_window_tables window)
target_link_libraries(prumo_window_tables INTERFACE prumo_setup)
add_executable(prumo_window_tests tests/window/layout_scale_test.cpp tests/window/palette_test.cpp)
target_link_libraries(prumo_window_tests PRIVATE prumo_window_tables GTest::gtest_main)
prumo_target(prumo_window_tests)
add_test(NAME window COMMAND prumo_window_tests)
set_tests_properties(window PROPERTIES TIMEOUT 60)

# The site's bundle tool, run by the shell as a site would run it; a shell script gains
# nothing from the sanitizers' build, so it runs in the plain one only.
if(NOT PRUMO_SANITIZE)
    add_test(NAME montar_credenciais COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/tools/montar-credenciais.test.sh)
    # Makes its PKIs with openssl and checks them under three shells: about a minute on a
    # busy machine.
    set_tests_properties(montar_credenciais PROPERTIES TIMEOUT 600)
endif()
