# Writes the header with the program's version and build identity.
#
# cmake -DSOURCE_DIR=<tree> -DOUTPUT=<header> -DVERSION=<x.y.z> [-DGIT=<git>]
#       -P Version.cmake
#
# Runs at every build. The commit is that of SOURCE_DIR when SOURCE_DIR is the
# top of a git checkout (a tree without .git, or inside someone else's
# checkout, has none). The date and time (UTC, or SOURCE_DATE_EPOCH when set)
# are stamped when the version or the commit changes; an unchanged identity
# leaves the header as it is, so nothing rebuilds.

foreach(var SOURCE_DIR OUTPUT VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "Version.cmake: ${var} is not set")
  endif()
endforeach()

set(JBX_VERSION "${VERSION}")
set(JBX_BUILD_COMMIT "")
if(NOT GIT)
  find_program(GIT git)
endif()
if(GIT AND EXISTS "${SOURCE_DIR}/.git")
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
  if(rc EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${SOURCE_DIR}" src)
    if(top STREQUAL src)
      execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --short=10 HEAD
        OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc ERROR_QUIET)
      if(rc EQUAL 0 AND commit MATCHES "^[0-9a-f]+$")
        set(JBX_BUILD_COMMIT "${commit}")
      endif()
    endif()
  endif()
endif()

set(JBX_IDENTITY "${JBX_VERSION} ${JBX_BUILD_COMMIT}")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(APPEND JBX_IDENTITY " $ENV{SOURCE_DATE_EPOCH}")
endif()

if(EXISTS "${OUTPUT}")
  file(STRINGS "${OUTPUT}" old REGEX "^// identity: ")
  if(old STREQUAL "// identity: ${JBX_IDENTITY}")
    return()
  endif()
endif()

string(TIMESTAMP JBX_BUILD_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP JBX_BUILD_TIME "%H:%M:%S UTC" UTC)
configure_file("${CMAKE_CURRENT_LIST_DIR}/jbx_version.h.in" "${OUTPUT}" @ONLY)
