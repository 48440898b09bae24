# End-to-end tests: Prumo.exe started as a program under Wine and driven through its window
# from another process, as its user would; and the demo `make run` plays.
add_executable(prumo_e2e_tests tests/e2e/e2e_test.cpp)
prumo_target(prumo_e2e_tests)
target_link_libraries(prumo_e2e_tests PRIVATE prumo_test_driver prumo_test_hooks_on gtest_main shell32)
target_link_options(prumo_e2e_tests PRIVATE -static)
add_dependencies(prumo_e2e_tests prumo_testable openvpn_gui_standin openvpn_gui_double firewall_double openvpn_service_standin)

# A stand-in for OpenVPN's automatic service, installed by the tests under its name.
add_executable(openvpn_service_standin tests/e2e/openvpn_service_standin.cpp)
prumo_target(openvpn_service_standin)
target_link_options(openvpn_service_standin PRIVATE ${PRUMO_WIN32_LINK} -municode)

# A bundle folder whose item 9 is a pipe (a FIFO on the host), for the test that refuses it.
set(PRUMO_FIFO_BUNDLE ${CMAKE_BINARY_DIR}/fifo-bundle)
add_test(NAME e2e_fifo_bundle COMMAND sh -c "rm -rf '${PRUMO_FIFO_BUNDLE}' && mkdir -p '${PRUMO_FIFO_BUNDLE}' && mkfifo '${PRUMO_FIFO_BUNDLE}/9.pem'")
set_tests_properties(e2e_fifo_bundle PROPERTIES FIXTURES_SETUP e2e_fifo_bundle TIMEOUT 30)

add_test(NAME e2e COMMAND prumo_e2e_tests --gtest_filter=-OpenVpnService.*)
# The tests take C:\Program Files\OpenVPN and the Run value of the prefix for their run.
set_tests_properties(e2e PROPERTIES
    ENVIRONMENT "PRUMO_EXE=$<TARGET_FILE:prumo_testable>;PRUMO_STANDIN=$<TARGET_FILE:openvpn_gui_standin>;PRUMO_GUI_DOUBLE=$<TARGET_FILE:openvpn_gui_double>;PRUMO_FIREWALL_DOUBLE=$<TARGET_FILE:firewall_double>;PRUMO_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots;PRUMO_FIFO_BUNDLE=${PRUMO_FIFO_BUNDLE};PRUMO_TEST_PKI=${PRUMO_TEST_PKI}"
    FIXTURES_REQUIRED "e2e_fifo_bundle;firewall_double;test_pki"
    RESOURCE_LOCK "prumo_default_installation;openvpn_gui_session"
    TIMEOUT 600)

# /servico with the stand-in service, which the tests install as OpenVPNService and remove.
add_test(NAME e2e_service COMMAND prumo_e2e_tests --gtest_filter=OpenVpnService.*)
set_tests_properties(e2e_service PROPERTIES
    ENVIRONMENT "PRUMO_EXE=$<TARGET_FILE:prumo_testable>;PRUMO_STANDIN=$<TARGET_FILE:openvpn_gui_standin>;PRUMO_GUI_DOUBLE=$<TARGET_FILE:openvpn_gui_double>;PRUMO_FIREWALL_DOUBLE=$<TARGET_FILE:firewall_double>;PRUMO_SERVICE_STANDIN=$<TARGET_FILE:openvpn_service_standin>;PRUMO_TEST_PKI=${PRUMO_TEST_PKI}"
    FIXTURES_REQUIRED "firewall_double;test_pki"
    RESOURCE_LOCK "prumo_default_installation;openvpn_gui_session"
    TIMEOUT 300)

# The window at 150 and 200 %: the layout tests, the DPI change and, at 150 %, a save and the
# screenshots, each in a Wine prefix of its own set to that DPI (the others' stays at 96).
# Setting a prefix's DPI restarts its Wine server, hence a step of its own before the tests,
# which also registers the firewall double there.
foreach(dpi 144 192)
    set(prefix ${CMAKE_SOURCE_DIR}/build/wineprefix-dpi${dpi})
    set(filter "E2e.TheWindowIsLaidOutAtTheScreensDpiAndCentred:E2e.ADpiChangeLaysTheFormOutAnew")
    if(dpi EQUAL 144)
        string(APPEND filter ":E2e.ASaveWritesTheRoleFilesRegistersAndStartsOpenVpnGuiThenEnds"
                             ":E2e.ScreenshotsShowTheAddressFieldOnlyForAClient")
    endif()
    add_test(NAME e2e_dpi${dpi}_prefix
             COMMAND sh -c "\"$0\" ${dpi} && \"$1\" \"$2\"" ${CMAKE_SOURCE_DIR}/tools/wine-prefix-dpi
                     ${CMAKE_SOURCE_DIR}/tools/wine-firewall-double $<TARGET_FILE:firewall_double>)
    set_tests_properties(e2e_dpi${dpi}_prefix PROPERTIES
        ENVIRONMENT "WINEPREFIX=${prefix}"
        FIXTURES_SETUP wineprefix_dpi${dpi}
        RESOURCE_LOCK prumo_default_installation
        TIMEOUT 300)
    add_test(NAME e2e_dpi${dpi} COMMAND prumo_e2e_tests --gtest_filter=${filter})
    set_tests_properties(e2e_dpi${dpi} PROPERTIES
        ENVIRONMENT "WINEPREFIX=${prefix};PRUMO_DPI=${dpi};PRUMO_EXE=$<TARGET_FILE:prumo_testable>;PRUMO_FIREWALL_DOUBLE=$<TARGET_FILE:firewall_double>;PRUMO_STANDIN=$<TARGET_FILE:openvpn_gui_standin>;PRUMO_GUI_DOUBLE=$<TARGET_FILE:openvpn_gui_double>;PRUMO_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots-${dpi};PRUMO_TEST_PKI=${PRUMO_TEST_PKI}"
        FIXTURES_REQUIRED "wineprefix_dpi${dpi};test_pki"
        RESOURCE_LOCK prumo_default_installation
        TIMEOUT 300)
endforeach()

add_executable(prumo_demo tests/e2e/demo.cpp)
set_target_properties(prumo_demo PROPERTIES OUTPUT_NAME prumo-demo)
prumo_target(prumo_demo)
target_link_libraries(prumo_demo PRIVATE prumo_test_driver prumo_test_hooks_on)
target_link_options(prumo_demo PRIVATE ${PRUMO_WIN32_LINK} -municode)

# `make run` as a newcomer's first command plays it without a display: the scripted client
# setup, which must end by itself, within a bounded time.
add_test(NAME demo COMMAND env PRUMO_XVFB=1 ${CMAKE_SOURCE_DIR}/tools/demo)
set_tests_properties(demo PROPERTIES
    FIXTURES_REQUIRED firewall_double
    RESOURCE_LOCK "prumo_default_installation;openvpn_gui_session"
    TIMEOUT 300)
