# The public header in every dialect a caller may compile: C89 to C17 and
# C++98 to C++20, warning-free under -Wall -Wextra -pedantic.  Compile-only
# checks, built with the tests in each of the three builds.
foreach(dialect c89 c99 c11 c17 c++98 c++03 c++11 c++14 c++17 c++20)
  string(MAKE_C_IDENTIFIER "header_${dialect}" check)
  if(dialect MATCHES "^c\\+\\+")
    set(source ${PROJECT_SOURCE_DIR}/tests/frame/header_dialects.cc)
  else()
    set(source ${PROJECT_SOURCE_DIR}/tests/frame/header_dialects.c)
  endif()
  add_library(${check} OBJECT ${source})
  target_include_directories(${check} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  # No standard from the project: the dialect under test is the only -std.
  set_target_properties(${check} PROPERTIES CXX_STANDARD_REQUIRED OFF CXX_EXTENSIONS OFF)
  set_property(TARGET ${check} PROPERTY CXX_STANDARD)
  target_compile_options(${check} PRIVATE -std=${dialect} -Wall -Wextra -pedantic -Werror)
  add_dependencies(tavrel_tests ${check})
endforeach()
