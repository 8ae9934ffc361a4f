include(GoogleTest)

# tester_add_test(NAME <target> SOURCES <files...> LIBS <libs...> [OWN_MAIN])
# One GoogleTest executable; every case becomes a CTest test. Widgets need a platform plugin,
# and CI has no display, so every test runs offscreen. OWN_MAIN: the sources bring main(), for
# tests that need an application object for the whole run.
function(tester_add_test)
  cmake_parse_arguments(T "OWN_MAIN" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 300)
endfunction()
