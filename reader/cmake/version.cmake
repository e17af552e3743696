# The project's version, written here alone: the reader, the module, their
# headers and package files, maptool and the packages all take it from here.
# It lies under reader/ because the reader also builds on its own
# (cmake -S reader), without the rest of the tree.
set(TILEMAP_RELEASE_VERSION 0.1.0)

# The headers also give the version as one int, major * 1000000 +
# minor * 1000 + patch, which holds parts of 0 to 999 only; a leading zero
# would make a part an octal number in C.
set(part "(0|[1-9][0-9]?[0-9]?)")
if(NOT TILEMAP_RELEASE_VERSION MATCHES "^${part}\\.${part}\\.${part}$")
  message(FATAL_ERROR "version ${TILEMAP_RELEASE_VERSION} is not MAJOR.MINOR.PATCH, "
                      "each part 0 to 999 without a leading zero")
endif()
unset(part)
set(TILEMAP_RELEASE_VERSION_MAJOR ${CMAKE_MATCH_1})
set(TILEMAP_RELEASE_VERSION_MINOR ${CMAKE_MATCH_2})
set(TILEMAP_RELEASE_VERSION_PATCH ${CMAKE_MATCH_3})

# Writes DIR/NAME_version.h, for the library whose header is NAME.h: the
# macros PREFIX_VERSION_MAJOR, _MINOR, _PATCH, _STRING, _OF, _NUMBER and
# _AT_LEAST, where PREFIX is NAME in capitals.  LIBRARY and CALL, the call
# that gives the linked library's version, are words for its comment.
set(TILEMAP_VERSION_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.h.in)
function(tilemap_version_header dir name library call)
  set(VERSION_HEADER ${name}_version.h)
  string(TOUPPER ${name} VERSION_PREFIX)
  set(VERSION_LIBRARY ${library})
  set(VERSION_MAIN_HEADER ${name}.h)
  set(VERSION_CALL ${call})
  configure_file(${TILEMAP_VERSION_TEMPLATE} ${dir}/${VERSION_HEADER} @ONLY)
endfunction()
