include(GoogleTest)

# tester_add_test(NAME <target> SOURCES <files...> LIBS <libs...> [MAIN core|widgets]
#                 [LABELS <labels...>])
# One GoogleTest executable; every case becomes a CTest test. Widgets need a platform plugin,
# and CI has no display, so every test runs offscreen. MAIN: a main() that makes a Qt
# application object (core) or a widget application (widgets) for the whole run. LABELS: for
# `ctest -L`, to pick or leave out tests that need more than the machine itself.
function(tester_add_test)
  cmake_parse_arguments(T "" "NAME;MAIN" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(T_MAIN STREQUAL "core")
    target_link_libraries(${T_NAME} PRIVATE test_main_core Qt6::Core)
  elseif(T_MAIN STREQUAL "widgets")
    target_link_libraries(${T_NAME} PRIVATE test_main_widgets Qt6::Widgets)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  set(labels)
  if(T_LABELS)
    set(labels LABELS "${T_LABELS}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 300
               ${labels})
endfunction()
