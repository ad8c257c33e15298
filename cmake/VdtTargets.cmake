# Helpers that keep every folder the same shape: a model library from the folder's own
# sources (never Qt), a GUI library from its ui/ folder, and test programs from tests/.

# vdt_model_library(<name> <folder> [DEPENDS <libs>...])
function(vdt_model_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp)
    # A folder's main.cpp is the program built from it, not part of its library.
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(NOT sources)
        # A folder whose code has not been written yet still names its library.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# vdt_ui_library(<name> <folder> [DEPENDS <libs>...])
function(vdt_ui_library name folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB compiled CONFIGURE_DEPENDS ${folder}/*.cpp)
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h ${folder}/*.qrc)
    if(NOT compiled)
        # A folder of interfaces only (or none yet) names its library all the same.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
        target_link_libraries(${name} INTERFACE ${ARG_DEPENDS}
            Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
        return()
    endif()
    add_library(${name} STATIC ${sources})
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS}
        Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
endfunction()

# vdt_model_tests(<name> <folder> [DEPENDS <libs>...]): one GoogleTest program for the
# folder's *_test.cpp files.
function(vdt_model_tests name folder)
    cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_test.cpp)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} vdt_testsupport GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "VDT_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
endfunction()

# vdt_gui_tests(<folder> [ON_X_SERVER [WITH_WINDOW_MANAGER]] [DEPENDS <libs>...]): one QtTest
# program for each *_test.cpp in the folder, its settings in a private folder, run under the
# offscreen platform; with ON_X_SERVER on an X server of its own instead, so that its keys
# come through the window system, and WITH_WINDOW_MANAGER with a window manager on it
# (skipped where the machine has no Xvfb, or no window manager when one is asked for).
function(vdt_gui_tests folder)
    cmake_parse_arguments(ARG "ON_X_SERVER;WITH_WINDOW_MANAGER" "" "DEPENDS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${folder}/*_test.cpp)
    foreach(source ${sources})
        get_filename_component(stem ${source} NAME_WE)
        set(name gui_${stem})
        add_executable(${name} ${source})
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} vdt_testsupport vdt_testsupport_ui Qt6::Test)
        set(environment "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-tmp/${name}/config"
                        "VDT_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp/${name}" "ASAN_OPTIONS=detect_leaks=0")
        if(ARG_ON_X_SERVER)
            set(manager "")
            if(ARG_WITH_WINDOW_MANAGER)
                set(manager --window-manager)
            endif()
            add_test(NAME ${name}
                     COMMAND ${PROJECT_SOURCE_DIR}/scripts/run-on-private-display ${manager} $<TARGET_FILE:${name}>)
            set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
        else()
            add_test(NAME ${name} COMMAND ${name})
            list(APPEND environment "QT_QPA_PLATFORM=offscreen")
        endif()
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    endforeach()
endfunction()
