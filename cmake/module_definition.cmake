# Writes a module-definition (.def) file from the export table, for linkers
# that make an import library from one (MSVC's `lib /def:`, mingw's dlltool).
#   cmake -DTABLE=include/tavrel_exports.inc -DLIBRARY=tavrel32 -DSTDCALL=ON -DOUTPUT=tavrel32.def -P module_definition.cmake
# With STDCALL on (tavrel32) every __stdcall routine is listed under its
# decorated name name@N, which is what a __stdcall caller links against; the
# DLL exports the plain name as well, for GetProcAddress.
file(STRINGS "${TABLE}" rows REGEX "^TV_(PLAIN|ENCODED|ENCODED_STD|DATA)\\(")
set(lines "")
foreach(row IN LISTS rows)
  if(row MATCHES "^TV_PLAIN\\([^,]+, ([A-Za-z0-9_]+), .*, ([0-9]+)\\)$")
    if(STDCALL)
      list(APPEND lines "    ${CMAKE_MATCH_1}@${CMAKE_MATCH_2}")
    else()
      list(APPEND lines "    ${CMAKE_MATCH_1}")
    endif()
  elseif(row MATCHES "^TV_ENCODED_STD\\(.*, \"([A-Za-z0-9_]+)\", ([0-9]+)\\)$")
    if(STDCALL)
      list(APPEND lines "    ${CMAKE_MATCH_1}@${CMAKE_MATCH_2}")
    else()
      list(APPEND lines "    ${CMAKE_MATCH_1}")
    endif()
  elseif(row MATCHES "^TV_ENCODED\\(.*, \"([A-Za-z0-9_]+)\"\\)$")
    list(APPEND lines "    ${CMAKE_MATCH_1}")
  elseif(row MATCHES "^TV_DATA\\([^,]+, ([A-Za-z0-9_]+)\\)$")
    list(APPEND lines "    ${CMAKE_MATCH_1} DATA")
  else()
    message(FATAL_ERROR "module_definition: cannot read export table row: ${row}")
  endif()
endforeach()
list(JOIN lines "\n" body)
file(WRITE "${OUTPUT}.tmp" "LIBRARY ${LIBRARY}.dll\nEXPORTS\n${body}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
