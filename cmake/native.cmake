# Native build: the setup logic's tests, and the shell tools' tests.
find_package(GTest REQUIRED)

# The tests mirror the logic's folders; tests/setup/ports holds the fakes of the machine.
file(GLOB PRUMO_SETUP_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/setup/*/*_test.cpp)
add_executable(prumo_setup_tests ${PRUMO_SETUP_TESTS})
target_include_directories(prumo_setup_tests PRIVATE tests/setup)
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

# Each header of the setup logic compiles on its own with its folder's library alone: one that
# reaches a folder above its own, or leans on what its includer happened to include, fails
# here. Only in the plain native build: the check's answer is the same in the others.
if(NOT PRUMO_SANITIZE)
    foreach(layer ${PRUMO_SETUP_LAYERS})
        file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/setup/${layer}/*.h)
        set(checks)
        foreach(header ${headers})
            get_filename_component(name ${header} NAME_WE)
            set(check ${CMAKE_BINARY_DIR}/header-checks/setup/${layer}/${name}.cpp)
            file(CONFIGURE OUTPUT ${check} CONTENT "#include \"setup/${layer}/${name}.h\"\n")
            list(APPEND checks ${check})
        endforeach()
        add_library(prumo_setup_${layer}_headers OBJECT ${checks})
        target_link_libraries(prumo_setup_${layer}_headers PRIVATE prumo_setup_${layer})
        prumo_target(prumo_setup_${layer}_headers)
    endforeach()
endif()
