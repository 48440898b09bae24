# The files Prumo writes, handed to a real OpenVPN server and client (Linux side, root and
# /dev/net/tun needed; skipped, and said so, without them).
add_executable(prumo_save tests/interop/prumo_save.cpp)
set_target_properties(prumo_save PROPERTIES OUTPUT_NAME prumo-save)
prumo_target(prumo_save)
target_link_libraries(prumo_save PRIVATE prumo_win32 prumo_test_hooks_off)
target_link_options(prumo_save PRIVATE ${PRUMO_WIN32_LINK} -municode)

# Prumo's verdict on each of the test PKI's variant sets, and OpenVPN's on the same files;
# PRUMO_INTEROP_LOGS keeps each case's files, and cliente1.log, the client's log of the good
# tunnel, written by OpenVPN itself, which Prumo.exe /verificar must read as connected.
set(PRUMO_INTEROP_LOGS ${CMAKE_BINARY_DIR}/interop)
add_test(NAME openvpn_interop
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/interop/interop.sh
                 $<TARGET_FILE:prumo_save> $<TARGET_FILE:openvpn_gui_standin> ${PRUMO_TEST_PKI}
                 ${PRUMO_INTEROP_LOGS} $<TARGET_FILE:Prumo>)
# The server's saves open its port through the firewall double registered in the prefix. About
# twenty cases, each a save or two under Wine and an OpenVPN attempt of a few seconds.
set_tests_properties(openvpn_interop PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 420 RESOURCE_LOCK prumo_default_installation
                                                FIXTURES_REQUIRED "firewall_double;test_pki")
