# How the reader and the module are built as libraries, for the whole project
# and for the reader on its own (cmake -S reader, or another project's
# add_subdirectory of reader/ alone).
include_guard(GLOBAL)

# Warnings for the project's own targets; errors only when asked, so that a
# newer compiler's new warning does not stop someone else's build.
function(tilemap_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${TILEMAP_WERROR}>:-Werror>)
endfunction()

# A library's code, the OBJECT library TARGET, compiled once for both the
# library users get and the static copy that the project's own tests link.
# Position-independent, so that the static library goes into a shared object
# (a plugin) as well as the shared one is made of it; everything hidden but
# what the public header marks visible, so that neither exports internals.
function(tilemap_library_objects target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON
                                              C_VISIBILITY_PRESET hidden
                                              CXX_VISIBILITY_PRESET hidden
                                              VISIBILITY_INLINES_HIDDEN ON)
  tilemap_warnings(${target})
endfunction()

# The library users get, TARGET, made of OBJECTS' code: static, or shared
# with BUILD_SHARED_LIBS, with the SONAME lib<target>.so.<major> and the file
# lib<target>.so.<version>.  Visibility does not hide every symbol that the
# compiler makes (instantiations of the standard library's templates, the
# resolvers of target_clones): the version script, exports.map, keeps those
# from being exported too.
function(tilemap_public_library target objects version)
  add_library(${target} $<TARGET_OBJECTS:${objects}>)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    string(REGEX MATCH "^[0-9]+" major "${version}")
    set_target_properties(${target} PROPERTIES VERSION ${version} SOVERSION ${major})
    if(UNIX AND NOT APPLE)
      set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/exports.map)
      set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
      target_link_options(${target} PRIVATE -Wl,--version-script=${script})
    endif()
  endif()
  tilemap_runtime(${target})
endfunction()

# TARGET_internal: what the project's module, tools, tests, game and fuzz
# targets link, as they reach past the public header: the library, with the
# internal headers of the folders named after OBJECTS, if any, on the include
# path.  A shared library exports its header alone, so then it is a static
# library of the same objects, with OBJECTS' usage requirements.
function(tilemap_internal_library target objects)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    add_library(${target}_internal INTERFACE)
    target_link_libraries(${target}_internal INTERFACE ${target})
  else()
    add_library(${target}_internal STATIC)
    target_link_libraries(${target}_internal PUBLIC ${objects})
    tilemap_runtime(${target}_internal)
  endif()
  if(ARGN)
    target_include_directories(${target}_internal INTERFACE ${ARGN})
  endif()
endfunction()

# The link flags a program needs for a sanitized library of TYPE, in OUT:
# the sanitizers' runtimes.  clang's driver for C leaves out the C++ part of
# UBSan's runtime, which the C++ inside a static library calls.
function(tilemap_sanitize_link out type)
  set(flags -fsanitize=address,undefined)
  if(type STREQUAL "STATIC_LIBRARY" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND flags -fsanitize-link-c++-runtime)
  endif()
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

# The libraries are C++ inside: a program that a C compiler links against a
# static one needs the C++ runtime and libm named (a shared one names them
# itself).  A sanitized library needs the sanitizers' runtimes either way.
function(tilemap_runtime target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    target_link_libraries(${target} INTERFACE $<$<LINK_LANGUAGE:C>:stdc++> m)
  endif()
  if(TILEMAP_SANITIZE)
    tilemap_sanitize_link(flags ${type})
    target_link_options(${target} INTERFACE ${flags})
  endif()
endfunction()

# Writes and installs TARGET's pkg-config file from TEMPLATE.  REQUIRES are
# the packages a program of TARGET always needs; STATIC_REQUIRES and
# STATIC_LIBS (packages, link flags) what it also needs when TARGET is a
# static library.  Beside a shared library these go in Requires.private and
# Libs.private, for `pkg-config --static`; a static library has no other
# form to link, so there they go in Requires and Libs, and a plain
# `pkg-config --libs` links it.
function(tilemap_pkg_config target template)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "REQUIRES;STATIC_REQUIRES;STATIC_LIBS")
  set(requires ${arg_REQUIRES})
  set(requires_private "")
  set(libs -l${target})
  set(libs_private "")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    list(APPEND requires ${arg_STATIC_REQUIRES})
    list(APPEND libs ${arg_STATIC_LIBS})
  else()
    list(APPEND requires_private ${arg_STATIC_REQUIRES})
    list(APPEND libs_private ${arg_STATIC_LIBS})
  endif()
  if(TILEMAP_SANITIZE)
    tilemap_sanitize_link(flags ${type})
    list(APPEND libs ${flags})
  endif()
  list(JOIN requires ", " PC_REQUIRES)
  list(JOIN requires_private ", " PC_REQUIRES_PRIVATE)
  list(JOIN libs " " PC_LIBS)
  list(JOIN libs_private " " PC_LIBS_PRIVATE)
  # The file finds the prefix from its own place, so that an install with
  # --prefix elsewhere still names the right directories.
  file(RELATIVE_PATH PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" PC_PREFIX "${PC_PREFIX}")
  configure_file(${template} ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}.pc
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()

# cmake --install for the public library TARGET, alike for the reader and
# the module: the library, its HEADERS, a CMake package (find_package(TARGET)
# gives the imported target TARGET::TARGET) from the template CONFIG, with a
# version file by which a request for VERSION's major and minor takes any of
# their patch releases, and the pkg-config file from the template PKG_CONFIG
# (REQUIRES, STATIC_REQUIRES and STATIC_LIBS as tilemap_pkg_config takes
# them).
function(tilemap_install_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERSION;CONFIG;PKG_CONFIG"
                        "HEADERS;REQUIRES;STATIC_REQUIRES;STATIC_LIBS")
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})
  install(TARGETS ${target} EXPORT ${target}Targets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${arg_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(EXPORT ${target}Targets NAMESPACE ${target}:: DESTINATION ${package_dir})

  include(CMakePackageConfigHelpers)
  set(config ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake)
  set(config_version ${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake)
  configure_package_config_file(${arg_CONFIG} ${config} INSTALL_DESTINATION ${package_dir})
  write_basic_package_version_file(${config_version} VERSION ${arg_VERSION}
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${config} ${config_version} DESTINATION ${package_dir})

  tilemap_pkg_config(${target} ${arg_PKG_CONFIG} REQUIRES ${arg_REQUIRES}
                     STATIC_REQUIRES ${arg_STATIC_REQUIRES} STATIC_LIBS ${arg_STATIC_LIBS})
endfunction()
