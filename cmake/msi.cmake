# The Windows Installer package's custom actions (prumo-msi.dll), which tools/msi puts in the
# package's Binary table; and the package's tests under Wine's msiexec.
add_library(prumo_msi_actions SHARED src/msi/custom_actions.cpp src/msi/action_command.cpp src/msi/custom_actions.def)
set_target_properties(prumo_msi_actions PROPERTIES OUTPUT_NAME prumo-msi PREFIX "")
prumo_target(prumo_msi_actions)
target_link_libraries(prumo_msi_actions PRIVATE msi)
target_link_options(prumo_msi_actions PRIVATE ${PRUMO_WIN32_LINK} -s)

# The command the actions run, against the system's CommandLineToArgvW.
add_executable(prumo_msi_command_tests tests/msi/action_command_test.cpp src/msi/action_command.cpp)
target_include_directories(prumo_msi_command_tests PRIVATE src/msi)
prumo_target(prumo_msi_command_tests)
target_link_libraries(prumo_msi_command_tests PRIVATE msi shell32 gtest_main)
target_link_options(prumo_msi_command_tests PRIVATE -static)
add_test(NAME msi_command COMMAND prumo_msi_command_tests)
set_tests_properties(msi_command PROPERTIES TIMEOUT 120)

# The package under Wine's msiexec, in a prefix of its own: install, a bad bundle, repair,
# upgrade, downgrade and uninstall. It builds its packages with tools/msi from this build's
# Prumo.exe and prumo-msi.dll.
add_test(NAME msi
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/msi/msi.test.sh $<TARGET_FILE:Prumo> $<TARGET_FILE:prumo_msi_actions>
                 $<TARGET_FILE:openvpn_gui_standin> $<TARGET_FILE:firewall_double> ${PRUMO_TEST_PKI})
set_tests_properties(msi PROPERTIES FIXTURES_REQUIRED test_pki TIMEOUT 600)
