# What a released DLL carries besides its code: a version resource, a
# module-definition file for linkers that make import libraries from one
# (MSVC's `lib /def:`), and no debug information (split off into NAME.dll.debug,
# which debuggers find through the DLL's debug link).
enable_language(RC)
math(EXPR TAVREL_WORD_SIZE "${CMAKE_SIZEOF_VOID_P} * 8")
configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${CMAKE_BINARY_DIR}/version.rc @ONLY)
target_sources(tavrel PRIVATE ${CMAKE_BINARY_DIR}/version.rc)

set(TAVREL_EXPORT_TABLE ${PROJECT_SOURCE_DIR}/include/tavrel_exports.inc)
set(TAVREL_DEF_FILE ${CMAKE_BINARY_DIR}/${TAVREL_DLL_BASE}.def)
add_custom_command(OUTPUT ${TAVREL_DEF_FILE}
  COMMAND ${CMAKE_COMMAND} -DTABLE=${TAVREL_EXPORT_TABLE} -DLIBRARY=${TAVREL_DLL_BASE}
          -DSTDCALL=${TAVREL_I686} -DOUTPUT=${TAVREL_DEF_FILE} -P ${PROJECT_SOURCE_DIR}/cmake/module_definition.cmake
  DEPENDS ${TAVREL_EXPORT_TABLE} ${PROJECT_SOURCE_DIR}/cmake/module_definition.cmake
  COMMENT "Writing ${TAVREL_DLL_BASE}.def from the export table")
add_custom_target(tavrel_def DEPENDS ${TAVREL_DEF_FILE})
add_dependencies(tavrel tavrel_def)

add_custom_command(TARGET tavrel POST_BUILD
  COMMAND ${TAVREL_OBJCOPY} --only-keep-debug $<TARGET_FILE:tavrel> $<TARGET_FILE:tavrel>.debug
  COMMAND ${TAVREL_OBJCOPY} --strip-debug --add-gnu-debuglink=$<TARGET_FILE:tavrel>.debug $<TARGET_FILE:tavrel>
  VERBATIM)
