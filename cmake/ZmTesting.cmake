# zm_add_gtest(NAME name LABELS l1 [l2...] SOURCES s1... LIBS lib...)
# A GoogleTest executable registered as one CTest test, so labels stay simple.
function(zm_add_gtest)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# zm_add_bench(NAME name SOURCES s1... LIBS lib...): label "bench", kept out of the default run.
function(zm_add_bench)
    if(NOT ZM_BENCH)
        return()
    endif()
    cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${B_NAME} ${B_SOURCES})
    target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark)
    add_test(NAME ${B_NAME} COMMAND ${B_NAME} --benchmark_min_time=0.2)
    set_tests_properties(${B_NAME} PROPERTIES LABELS bench TIMEOUT 900)
endfunction()

# zm_add_gtest_dir(DIR LABELS l... LIBS lib...): every tests/test_<name>.cpp becomes its own test
# executable <folder>_<name>, so a folder's suites build and fail independently.
function(zm_add_gtest_dir dir)
    cmake_parse_arguments(D "" "" "LABELS;LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
    file(RELATIVE_PATH prefix ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" prefix "${prefix}")
    foreach(src ${tests})
        get_filename_component(stem ${src} NAME_WE)
        string(REGEX REPLACE "^test_" "" stem ${stem})
        zm_add_gtest(NAME ${prefix}_${stem} LABELS ${D_LABELS} SOURCES ${src} LIBS ${D_LIBS})
    endforeach()
endfunction()
