# Windows build (mingw-w64): the Win32 layer, Prumo.exe, and the tests that run under Wine.
set(PRUMO_WIN32_LINK -static -Wl,--nxcompat,--dynamicbase,--high-entropy-va)

add_library(prumo_win32 STATIC
    src/win32/access_rights_win32.cpp
    src/win32/account.cpp
    src/win32/clock_win32.cpp
    src/win32/com.cpp
    src/win32/credential_bundle_win32.cpp
    src/win32/credential_reader_win32.cpp
    src/win32/desktop_shell.cpp
    src/win32/dpi.cpp
    src/win32/file_system_win32.cpp
    src/win32/firewall_win32.cpp
    src/win32/launcher_win32.cpp
    src/win32/log_win32.cpp
    src/win32/message_boxes_win32.cpp
    src/win32/openvpn_gui_win32.cpp
    src/win32/path_resolution.cpp
    src/win32/platform_win32.cpp
    src/win32/program.cpp
    src/win32/registry_win32.cpp
    src/win32/service_win32.cpp
    src/win32/system_dlls.cpp
    src/win32/text.cpp
)
prumo_layer_root(prumo_win32 win32)
prumo_target(prumo_win32)
# COM's DLLs, the common controls and the other DLLs only some actions need are loaded at run
# time (src/win32/system_dlls.h), not imported.
target_link_libraries(prumo_win32 PUBLIC prumo_setup advapi32 gdi32 user32 uuid)

# The adapters' test hooks (src/win32/test_hooks.h), one of the two linked into each program:
# the shipping Prumo.exe gets hooks that do nothing, the tests' programs the ones that act.
foreach(hooks off on)
    add_library(prumo_test_hooks_${hooks} OBJECT src/win32/test_hooks.cpp)
    target_link_libraries(prumo_test_hooks_${hooks} PRIVATE prumo_setup)
    prumo_target(prumo_test_hooks_${hooks})
endforeach()
target_compile_definitions(prumo_test_hooks_on PRIVATE PRUMO_TEST_HOOKS)

# GoogleTest from Debian's sources, built with the cross compiler.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# What the tests, the demo and the benchmark share to drive Prumo.exe and lay out the
# installation it finds.
add_library(prumo_test_driver STATIC tests/driver/driver.cpp)
target_include_directories(prumo_test_driver PUBLIC tests/driver)
prumo_target(prumo_test_driver)
target_link_libraries(prumo_test_driver PUBLIC prumo_window prumo_win32 advapi32 gdi32 user32)

# A stand-in for openvpn-gui.exe that records how it was started.
add_executable(openvpn_gui_standin WIN32 tests/win32/openvpn_gui_standin.cpp)
set_target_properties(openvpn_gui_standin PROPERTIES OUTPUT_NAME openvpn-gui)
prumo_target(openvpn_gui_standin)
target_link_options(openvpn_gui_standin PRIVATE ${PRUMO_WIN32_LINK} -municode)

# The Win32 adapters, and the whole save through them.
# The tests' throwaway PKI, made with openssl at the start of a run: a good one, and files that
# differ from it in one way each (tests/driver/test_pki.h).
set(PRUMO_TEST_PKI ${CMAKE_BINARY_DIR}/test-pki)
add_test(NAME test_pki
         COMMAND sh -c "rm -rf \"$0\" && sh \"$1/make-pki.sh\" \"$0/pki\" && sh \"$1/make-pki-variants.sh\" \"$0/pki\" \"$0/variants\""
                 ${PRUMO_TEST_PKI} ${CMAKE_SOURCE_DIR}/tests/interop)
set_tests_properties(test_pki PROPERTIES FIXTURES_SETUP test_pki TIMEOUT 180)

add_executable(prumo_win32_tests tests/win32/adapters_test.cpp tests/win32/credential_reader_test.cpp
                                 tests/win32/firewall_test.cpp tests/win32/real_save_test.cpp)
prumo_target(prumo_win32_tests)
target_link_libraries(prumo_win32_tests PRIVATE prumo_test_driver prumo_test_hooks_on gtest_main)
target_link_options(prumo_win32_tests PRIVATE -static)
add_dependencies(prumo_win32_tests openvpn_gui_standin openvpn_gui_double firewall_double)
add_test(NAME win32 COMMAND prumo_win32_tests)
# The real saves write the prefix's Run value, which the end-to-end tests also own, and start
# the stand-in through the desktop's shell.
set_tests_properties(win32 PROPERTIES
    ENVIRONMENT "PRUMO_STANDIN=$<TARGET_FILE:openvpn_gui_standin>;PRUMO_GUI_DOUBLE=$<TARGET_FILE:openvpn_gui_double>;PRUMO_FIREWALL_DOUBLE=$<TARGET_FILE:firewall_double>;PRUMO_TEST_PKI=${PRUMO_TEST_PKI}"
    FIXTURES_REQUIRED "firewall_double;test_pki"
    RESOURCE_LOCK "prumo_default_installation;openvpn_gui_session"
    TIMEOUT 300)

# The command-line split against the system's CommandLineToArgvW.
add_executable(prumo_command_line_tests tests/win32/command_line_argv_test.cpp)
prumo_target(prumo_command_line_tests)
target_include_directories(prumo_command_line_tests PRIVATE tests/setup)
target_link_libraries(prumo_command_line_tests PRIVATE prumo_win32 prumo_test_hooks_on shell32 gtest_main)
target_link_options(prumo_command_line_tests PRIVATE -static)
add_test(NAME command_line COMMAND prumo_command_line_tests)
set_tests_properties(command_line PROPERTIES TIMEOUT 120)

# A double of OpenVPN GUI 11.64 that keeps its single-instance rules, for the tests of the
# launch. Its own folder keeps it apart from the stand-in of the same name.
add_executable(openvpn_gui_double WIN32 tests/gui_double/openvpn_gui_double.cpp tests/gui_double/openvpn_gui_double.rc src/win32/program.cpp)
set_target_properties(openvpn_gui_double PROPERTIES OUTPUT_NAME openvpn-gui
                                                    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/gui-double)
target_include_directories(openvpn_gui_double PRIVATE src)
prumo_target(openvpn_gui_double)
target_link_libraries(openvpn_gui_double PRIVATE advapi32 shell32 user32)
target_link_options(openvpn_gui_double PRIVATE ${PRUMO_WIN32_LINK} -municode)

add_executable(prumo_gui_double_tests tests/win32/gui_double_test.cpp)
prumo_target(prumo_gui_double_tests)
target_link_libraries(prumo_gui_double_tests PRIVATE prumo_test_driver prumo_test_hooks_on gtest_main version)
target_link_options(prumo_gui_double_tests PRIVATE -static)
add_dependencies(prumo_gui_double_tests openvpn_gui_double)
add_test(NAME gui_double COMMAND prumo_gui_double_tests)
# The doubles share the session's names (semaphore, window class, quit event) and the
# machine's config_dir value: one user of them at a time.
set_tests_properties(gui_double PROPERTIES ENVIRONMENT "PRUMO_GUI_DOUBLE=$<TARGET_FILE:openvpn_gui_double>"
                                           RESOURCE_LOCK openvpn_gui_session
                                           TIMEOUT 300)

# A double of Windows Firewall's COM classes (NetFwPolicy2, NetFwRule) that keeps its rules in
# a file, registered in the test prefixes in place of Wine's own, which keeps nothing.
add_library(firewall_double SHARED tests/firewall_double/firewall_double.cpp tests/firewall_double/firewall_double.def)
set_target_properties(firewall_double PROPERTIES OUTPUT_NAME firewall-double PREFIX ""
                                                 RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/firewall-double)
prumo_target(firewall_double)
target_link_libraries(firewall_double PRIVATE advapi32 oleaut32)
target_link_options(firewall_double PRIVATE -static -Wl,--nxcompat,--dynamicbase,--high-entropy-va)

# Registers the double in the project's prefix, for every suite that saves as the server there.
add_test(NAME firewall_double_prefix
         COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-firewall-double $<TARGET_FILE:firewall_double>)
set_tests_properties(firewall_double_prefix PROPERTIES FIXTURES_SETUP firewall_double
                                                       RESOURCE_LOCK prumo_default_installation
                                                       TIMEOUT 120)

# Prumo.exe: one static executable with its manifest, icons, glyphs and version.
configure_file(src/Prumo.manifest.in ${PRUMO_GENERATED}/Prumo.manifest @ONLY)

# The main window: the window layer, over the adapters.
add_library(prumo_window STATIC src/window/main_window.cpp src/window/controls.cpp)
prumo_layer_root(prumo_window window)
prumo_target(prumo_window)
target_link_libraries(prumo_window PUBLIC prumo_win32 gdi32 msimg32)

# Prumo.exe started with arguments: the unattended save, with no window.
add_library(prumo_unattended STATIC src/unattended_main.cpp)
prumo_target(prumo_unattended)
target_link_libraries(prumo_unattended PUBLIC prumo_win32)

# The shipping Prumo.exe, and the same program with the test hooks for the tests under Wine
# (testable/Prumo.exe: the same name, so that its title is the same).
foreach(program Prumo prumo_testable)
    add_executable(${program} WIN32 src/Prumo.cpp src/Prumo.rc)
    prumo_target(${program})
    target_include_directories(${program} PRIVATE ${PRUMO_GENERATED} resources)
    target_link_options(${program} PRIVATE ${PRUMO_WIN32_LINK} -municode -s)
endforeach()
target_link_libraries(Prumo PRIVATE prumo_window prumo_unattended prumo_test_hooks_off)
target_link_libraries(prumo_testable PRIVATE prumo_window prumo_unattended prumo_test_hooks_on)
set_target_properties(prumo_testable PROPERTIES OUTPUT_NAME Prumo RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testable)
file(GLOB PRUMO_PICTURES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.ico
                                          ${CMAKE_CURRENT_SOURCE_DIR}/resources/*.bmp)
set_source_files_properties(src/Prumo.rc PROPERTIES OBJECT_DEPENDS
    "${PRUMO_GENERATED}/Prumo.manifest;${PRUMO_GENERATED}/version.h;${PRUMO_GENERATED}/commit.h;${PRUMO_PICTURES}")

# End-to-end tests of Prumo.exe, the OpenVPN interoperability test, and the benchmark.
include(cmake/e2e.cmake)
include(cmake/interop.cmake)
include(cmake/bench.cmake)
