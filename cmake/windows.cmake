# Windows build (mingw-w64): the Win32 layer, Prumo.exe, and the tests that run under Wine.
set(PRUMO_WIN32_FLAGS -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX
                      -D_WIN32_WINNT=0x0601 -DWINVER=0x0601)
set(PRUMO_WIN32_LINK -static -Wl,--nxcompat,--dynamicbase,--high-entropy-va)

add_library(prumo_win32 STATIC
    src/win32/bundle.cpp
    src/win32/files.cpp
    src/win32/platform.cpp
    src/win32/system.cpp
    src/win32/text.cpp
)
target_include_directories(prumo_win32 PUBLIC src)
target_compile_options(prumo_win32 PRIVATE ${PRUMO_WARNINGS} ${PRUMO_WIN32_FLAGS})
target_link_libraries(prumo_win32 PUBLIC prumo_setup advapi32 user32)

# GoogleTest from Debian's sources, built with the cross compiler.
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_executable(prumo_win32_tests tests/win32/adapters_test.cpp)
target_link_libraries(prumo_win32_tests PRIVATE prumo_win32 gtest_main)
target_compile_options(prumo_win32_tests PRIVATE ${PRUMO_WIN32_FLAGS})
target_link_options(prumo_win32_tests PRIVATE -static)
add_dependencies(prumo_win32_tests openvpn_gui_standin)
add_test(NAME win32 COMMAND prumo_win32_tests)
# The real saves write the prefix's Run value, which the end-to-end tests also own.
set_tests_properties(win32 PROPERTIES ENVIRONMENT "PRUMO_STANDIN=$<TARGET_FILE:openvpn_gui_standin>"
                                      RESOURCE_LOCK prumo_default_installation)

# A stand-in for openvpn-gui.exe that records how it was started.
add_executable(openvpn_gui_standin WIN32 tests/win32/openvpn_gui_standin.cpp)
set_target_properties(openvpn_gui_standin PROPERTIES OUTPUT_NAME openvpn-gui)
target_compile_options(openvpn_gui_standin PRIVATE ${PRUMO_WIN32_FLAGS})
target_link_options(openvpn_gui_standin PRIVATE ${PRUMO_WIN32_LINK} -municode)

# A double of OpenVPN GUI 11.64 that keeps its single-instance rules, for the tests of the
# launch. Its own folder keeps it apart from the stand-in of the same name.
list(TRANSFORM PRUMO_WIN32_FLAGS REPLACE "^-D" "" OUTPUT_VARIABLE PRUMO_WIN32_DEFINES)
add_executable(openvpn_gui_double WIN32 tests/gui_double/openvpn_gui_double.cpp tests/gui_double/openvpn_gui_double.rc)
set_target_properties(openvpn_gui_double PROPERTIES OUTPUT_NAME openvpn-gui
                                                    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/gui-double)
target_include_directories(openvpn_gui_double PRIVATE src)
target_compile_options(openvpn_gui_double PRIVATE ${PRUMO_WARNINGS})
target_compile_definitions(openvpn_gui_double PRIVATE ${PRUMO_WIN32_DEFINES})
target_link_libraries(openvpn_gui_double PRIVATE advapi32 shell32 user32)
target_link_options(openvpn_gui_double PRIVATE ${PRUMO_WIN32_LINK} -municode)

add_executable(prumo_gui_double_tests tests/win32/gui_double_test.cpp)
target_compile_options(prumo_gui_double_tests PRIVATE ${PRUMO_WARNINGS})
target_compile_definitions(prumo_gui_double_tests PRIVATE ${PRUMO_WIN32_DEFINES})
target_link_libraries(prumo_gui_double_tests PRIVATE gtest_main advapi32 user32 version)
target_link_options(prumo_gui_double_tests PRIVATE -static)
add_dependencies(prumo_gui_double_tests openvpn_gui_double)
add_test(NAME gui_double COMMAND prumo_gui_double_tests)
# The doubles share the session's names (semaphore, window class, quit event) and the
# machine's config_dir value: one user of them at a time.
set_tests_properties(gui_double PROPERTIES ENVIRONMENT "PRUMO_GUI_DOUBLE=$<TARGET_FILE:openvpn_gui_double>"
                                           RESOURCE_LOCK openvpn_gui_session
                                           TIMEOUT 300)

# Prumo.exe: one static executable with its manifest, icons, glyphs and version.
configure_file(src/version.h.in ${CMAKE_CURRENT_BINARY_DIR}/generated/version.h @ONLY)
configure_file(src/Prumo.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/generated/Prumo.manifest @ONLY)

add_library(prumo_window STATIC src/UPrincipal.cpp src/controls.cpp)
target_include_directories(prumo_window PUBLIC src)
target_compile_options(prumo_window PRIVATE ${PRUMO_WARNINGS} ${PRUMO_WIN32_FLAGS})
target_link_libraries(prumo_window PUBLIC prumo_win32 comctl32 gdi32 ole32 msimg32)

add_executable(Prumo WIN32 src/Prumo.cpp src/Prumo.rc)
target_compile_options(Prumo PRIVATE ${PRUMO_WARNINGS} ${PRUMO_WIN32_FLAGS})
target_include_directories(Prumo PRIVATE src ${CMAKE_CURRENT_BINARY_DIR}/generated resources)
target_link_libraries(Prumo PRIVATE prumo_window)
target_link_options(Prumo PRIVATE ${PRUMO_WIN32_LINK} -municode -s)
set_source_files_properties(src/Prumo.rc PROPERTIES OBJECT_DEPENDS
    "${CMAKE_CURRENT_BINARY_DIR}/generated/Prumo.manifest;${CMAKE_CURRENT_SOURCE_DIR}/resources/Prumo.ico;${CMAKE_CURRENT_SOURCE_DIR}/resources/Form1.ico;${CMAKE_CURRENT_SOURCE_DIR}/resources/folder.bmp;${CMAKE_CURRENT_SOURCE_DIR}/resources/check.bmp")

# End-to-end tests of Prumo.exe, and the OpenVPN interoperability test.
include(cmake/e2e.cmake OPTIONAL)
include(cmake/interop.cmake OPTIONAL)
include(cmake/bench.cmake OPTIONAL)
