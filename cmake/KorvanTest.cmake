# korvan_add_test(<name> SOURCES <files...> LIBS <targets...> [ALSO_C_LOCALE])
# One executable per test unit, run by CTest on the offscreen platform in the locale our users
# have (Turkish, UTF-8). ALSO_C_LOCALE runs the same executable a second time in C.UTF-8, as
# <name>_c, for the units where it matters that both work.
function(korvan_add_test name)
  cmake_parse_arguments(ARG "ALSO_C_LOCALE" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=tr_TR.UTF-8;LC_ALL=tr_TR.UTF-8;LANGUAGE=tr"
    TIMEOUT 600)
  if(ARG_ALSO_C_LOCALE)
    add_test(NAME ${name}_c COMMAND ${name})
    set_tests_properties(${name}_c PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8"
      TIMEOUT 600)
  endif()
endfunction()
