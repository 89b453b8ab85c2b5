# zm_add_gtest(NAME name LABELS l1 [l2...] SOURCES s1... LIBS lib... [NO_MAIN])
# A GoogleTest executable registered as one CTest test, so labels stay simple. NO_MAIN: the test
# file defines main itself (e.g. to create a QApplication first).
function(zm_add_gtest)
    cmake_parse_arguments(T "NO_MAIN" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest)
    if(NOT T_NO_MAIN)
        target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
    endif()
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

# zm_add_gtest_dir(DIR [TESTS name...] LABELS l... LIBS lib... [NO_MAIN]): every DIR/test_<name>.cpp becomes its
# own test executable <folder>_<name>, so a folder's suites build and fail independently. TESTS takes only the
# named ones (those that need a database, a server or widgets, with the labels that say so); a later call
# without TESTS takes the rest of the folder.
function(zm_add_gtest_dir dir)
    cmake_parse_arguments(D "NO_MAIN" "" "LABELS;LIBS;TESTS" ${ARGN})
    set(no_main)
    if(D_NO_MAIN)
        set(no_main NO_MAIN)
    endif()
    if(D_TESTS)
        list(TRANSFORM D_TESTS PREPEND ${dir}/test_ OUTPUT_VARIABLE tests)
        list(TRANSFORM tests APPEND .cpp)
        set_property(DIRECTORY APPEND PROPERTY ZM_NAMED_TESTS ${tests})
    else()
        file(GLOB tests CONFIGURE_DEPENDS ${dir}/test_*.cpp)
        get_property(named DIRECTORY PROPERTY ZM_NAMED_TESTS)
        if(named)
            list(REMOVE_ITEM tests ${named})
        endif()
    endif()
    file(RELATIVE_PATH prefix ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(REPLACE "/" "_" prefix "${prefix}")
    foreach(src ${tests})
        get_filename_component(stem ${src} NAME_WE)
        string(REGEX REPLACE "^test_" "" stem ${stem})
        zm_add_gtest(NAME ${prefix}_${stem} LABELS ${D_LABELS} SOURCES ${src} LIBS ${D_LIBS} ${no_main})
    endforeach()
endfunction()

# zm_add_fuzzer(NAME name LIBS lib...): the libFuzzer target <name> from <name>.cpp builds only in the
# fuzz preset, as part of its target "fuzzers". Every other build registers a CTest entry (label "fuzz")
# that fuzzes it through tools/fuzz/run-fuzzer.sh for 30 seconds on a copy of ./corpus, once the entry
# fuzz_tree has configured the fuzz preset in the tree <build>/fuzz and built "fuzzers" there; so a plain
# `ctest -L fuzz` runs them and writes nothing outside the build tree.
if(ZM_FUZZ)
    add_custom_target(fuzzers)
else()
    set(ZM_FUZZ_TREE ${CMAKE_BINARY_DIR}/fuzz)
    add_test(NAME fuzz_tree COMMAND ${PROJECT_SOURCE_DIR}/tools/fuzz/build-fuzzers.sh ${ZM_FUZZ_TREE})
    set_tests_properties(fuzz_tree PROPERTIES LABELS fuzz TIMEOUT 900 FIXTURES_SETUP fuzz_tree)
endif()

function(zm_add_fuzzer)
    cmake_parse_arguments(F "" "NAME" "LIBS" ${ARGN})
    if(ZM_FUZZ)
        add_executable(${F_NAME} ${F_NAME}.cpp)
        target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
        add_dependencies(fuzzers ${F_NAME})
    else()
        file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
        add_test(NAME ${F_NAME}
                 COMMAND ${PROJECT_SOURCE_DIR}/tools/fuzz/run-fuzzer.sh ${ZM_FUZZ_TREE}/${folder}/${F_NAME}
                         ${CMAKE_CURRENT_SOURCE_DIR}/corpus 30)
        set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT 900 FIXTURES_REQUIRED fuzz_tree)
    endif()
endfunction()
