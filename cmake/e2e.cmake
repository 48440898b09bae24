# End-to-end tests: Prumo.exe started as a program under Wine and driven through its window
# from another process, as its user would; and the scripted demo `make run` uses without a
# display.
add_library(prumo_e2e_driver STATIC tests/e2e/driver.cpp)
target_include_directories(prumo_e2e_driver PUBLIC src tests/e2e tests/win32)
target_compile_options(prumo_e2e_driver PUBLIC ${PRUMO_WIN32_FLAGS} PRIVATE ${PRUMO_WARNINGS})
target_link_libraries(prumo_e2e_driver PUBLIC prumo_win32 advapi32 gdi32 user32)

add_executable(prumo_e2e_tests tests/e2e/e2e_test.cpp)
target_include_directories(prumo_e2e_tests PRIVATE tests/win32)
target_link_libraries(prumo_e2e_tests PRIVATE prumo_e2e_driver gtest_main shell32)
target_compile_options(prumo_e2e_tests PRIVATE ${PRUMO_WARNINGS})
target_link_options(prumo_e2e_tests PRIVATE -static)
add_dependencies(prumo_e2e_tests Prumo openvpn_gui_standin)

add_test(NAME e2e COMMAND prumo_e2e_tests)
# The tests take C:\Program Files\OpenVPN and the Run value of the prefix for their run.
set_tests_properties(e2e PROPERTIES
    ENVIRONMENT "PRUMO_EXE=$<TARGET_FILE:Prumo>;PRUMO_STANDIN=$<TARGET_FILE:openvpn_gui_standin>;PRUMO_SCREENSHOTS=${CMAKE_BINARY_DIR}/screenshots"
    RESOURCE_LOCK prumo_default_installation
    TIMEOUT 600)

add_executable(prumo_demo tests/e2e/demo_driver.cpp)
set_target_properties(prumo_demo PROPERTIES OUTPUT_NAME prumo-demo)
target_compile_options(prumo_demo PRIVATE ${PRUMO_WARNINGS})
target_link_libraries(prumo_demo PRIVATE prumo_e2e_driver)
target_link_options(prumo_demo PRIVATE ${PRUMO_WIN32_LINK} -municode)
