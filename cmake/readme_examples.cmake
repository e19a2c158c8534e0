# The README's examples, copied out of the README at configure time and run as
# tests in the builds they are written for, beside the checks of what the
# README promises Windows and Python callers: an import library made from the
# module-definition file, GaussL through the byte form of tv_extended, and the
# header preprocessed for cffi.
set(TAVREL_EXAMPLES_DIR ${CMAKE_BINARY_DIR}/readme_examples)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
execute_process(COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/extract_examples.sh ${PROJECT_SOURCE_DIR}/README.md ${TAVREL_EXAMPLES_DIR}
  RESULT_VARIABLE extracted)
foreach(example load_by_name.c import_library.c python_ctypes.py)
  if(NOT extracted EQUAL 0 OR NOT EXISTS ${TAVREL_EXAMPLES_DIR}/${example})
    message(FATAL_ERROR "README example ${example} not found (a code block after <!-- example: ${example} -->)")
  endif()
endforeach()

add_executable(readme_import_library ${TAVREL_EXAMPLES_DIR}/import_library.c)
target_link_libraries(readme_import_library PRIVATE tavrel)
add_dependencies(tavrel_tests readme_import_library)
add_test(NAME readme.import_library COMMAND readme_import_library)

if(WIN32)
  add_executable(readme_load_by_name ${TAVREL_EXAMPLES_DIR}/load_by_name.c)
  # The example casts GetProcAddress's FARPROC to the routine's type, as C callers do.
  target_compile_options(readme_load_by_name PRIVATE -Wno-cast-function-type)
  add_dependencies(readme_load_by_name tavrel)
  add_dependencies(tavrel_tests readme_load_by_name)
  add_test(NAME readme.load_by_name COMMAND readme_load_by_name)

  # The same program linked against an import library that dlltool makes from
  # the .def file, as MSVC's lib /def: would.
  set(fromdef ${CMAKE_BINARY_DIR}/fromdef/lib${TAVREL_DLL_BASE}.a)
  add_custom_command(OUTPUT ${fromdef}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fromdef
    COMMAND ${TAVREL_DLLTOOL} -d ${TAVREL_DEF_FILE} -D ${TAVREL_DLL_BASE}.dll -l ${fromdef}
    DEPENDS ${TAVREL_DEF_FILE}
    COMMENT "Making an import library from ${TAVREL_DLL_BASE}.def")
  add_custom_target(tavrel_fromdef DEPENDS ${fromdef})
  add_executable(def_import_library ${TAVREL_EXAMPLES_DIR}/import_library.c)
  target_include_directories(def_import_library PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(def_import_library PRIVATE ${fromdef})
  add_dependencies(def_import_library tavrel_fromdef tavrel)
  add_dependencies(tavrel_tests def_import_library)
  add_test(NAME frame.def_import_library COMMAND def_import_library)

  add_executable(extended_as_bytes ${PROJECT_SOURCE_DIR}/tests/frame/extended_as_bytes.c)
  target_link_libraries(extended_as_bytes PRIVATE tavrel)
  add_dependencies(tavrel_tests extended_as_bytes)
  add_test(NAME frame.extended_as_bytes COMMAND extended_as_bytes)
else()
  find_program(TAVREL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT TAVREL_PYTHON)
    message(FATAL_ERROR "python3 is needed for the README's Python examples")
  endif()
  set(python_env "")
  if(TAVREL_SANITIZE)
    # The sanitizer runtimes must come first in a process that loads the library.
    execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libubsan.so OUTPUT_VARIABLE ubsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(python_env "LD_PRELOAD=${asan}:${ubsan};ASAN_OPTIONS=detect_leaks=0")
  endif()
  add_test(NAME readme.python_ctypes COMMAND ${TAVREL_PYTHON} ${TAVREL_EXAMPLES_DIR}/python_ctypes.py $<TARGET_FILE:tavrel>)
  add_test(NAME frame.cffi_declarations
    COMMAND ${TAVREL_PYTHON} ${PROJECT_SOURCE_DIR}/tests/frame/cffi_declarations.py ${CMAKE_C_COMPILER}
            ${PROJECT_SOURCE_DIR}/include/tavrel.h $<TARGET_FILE:tavrel>)
  set_tests_properties(readme.python_ctypes frame.cffi_declarations PROPERTIES ENVIRONMENT "${python_env}")
endif()
