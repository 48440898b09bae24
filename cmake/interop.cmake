# The files Prumo writes, handed to a real OpenVPN server and client (Linux side, root and
# /dev/net/tun needed; skipped, and said so, without them).
add_executable(prumo_save tests/interop/prumo_save.cpp)
set_target_properties(prumo_save PROPERTIES OUTPUT_NAME prumo-save)
prumo_target(prumo_save)
target_link_libraries(prumo_save PRIVATE prumo_win32 prumo_test_hooks_off)
target_link_options(prumo_save PRIVATE ${PRUMO_WIN32_LINK} -municode)

add_test(NAME openvpn_interop
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/interop/interop.sh
                 $<TARGET_FILE:prumo_save> $<TARGET_FILE:openvpn_gui_standin>)
# The server's save opens its port through the firewall double registered in the prefix.
set_tests_properties(openvpn_interop PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RESOURCE_LOCK prumo_default_installation
                                                FIXTURES_REQUIRED firewall_double)
