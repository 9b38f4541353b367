# The protection Debian builds its own packages with, for the builds with
# optimisation (Release, RelWithDebInfo, MinSizeRel), the package's among
# them: what dpkg-buildflags gives with every hardening feature on, so that
# the flags follow Debian's, less what the build type chooses itself
# (optimisation, debug information, the source's path in it). Each flag of
# this list that Debian's do not give in some form is added, and where
# dpkg-buildflags is missing the list is all:
#
#   -D_FORTIFY_SOURCE=2                  checked string and memory functions
#   -fstack-protector-strong             canaries on the stack
#   -fstack-clash-protection             the stack probed page by page
#   -Wformat -Werror=format-security     no format string from data
#   -Wl,-z,relro -Wl,-z,now              relocations read-only, bound at start
#
# and every executable is position-independent (PIE). Debug builds take no
# flag but PIE (fortified functions need optimisation), nor do the
# sanitizers' and the fuzzer's builds, whose build types are their own.

set(kormel_hardened_configs Release RelWithDebInfo MinSizeRel)
set(kormel_hardening_compile -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -Wformat
  -Werror=format-security)
set(kormel_hardening_link -Wl,-z,relro -Wl,-z,now)

# kormel_debian_flags(VAR KIND...): VAR = the flags of the KINDs (CPPFLAGS,
# CXXFLAGS, LDFLAGS) that dpkg-buildflags gives, less the build type's own.
function(kormel_debian_flags var)
  set(all "")
  foreach(kind IN LISTS ARGN)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${KORMEL_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(APPEND all ${flags})
  endforeach()
  list(FILTER all EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|fdebug-prefix-map=.*)$")
  set(${var} ${all} PARENT_SCOPE)
endfunction()

# kormel_with_floor(VAR FLAG...): VAR's flags, and each FLAG that VAR lacks
# in any form (another level of _FORTIFY_SOURCE or of the stack protector
# counts as one).
function(kormel_with_floor var)
  set(flags ${${var}})
  foreach(flag IN LISTS ARGN)
    set(form "${flag}")
    if(flag MATCHES "^(-D_FORTIFY_SOURCE=|-fstack-protector)")
      set(form "${CMAKE_MATCH_1}")
    endif()
    set(found FALSE)
    foreach(present IN LISTS flags)
      string(FIND "${present}" "${form}" at)
      if(present STREQUAL flag OR (NOT form STREQUAL flag AND at EQUAL 0))
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND flags ${flag})
    endif()
  endforeach()
  set(${var} ${flags} PARENT_SCOPE)
endfunction()

find_program(KORMEL_DPKG_BUILDFLAGS dpkg-buildflags)
set(kormel_compile_hardening "")
set(kormel_link_hardening "")
if(KORMEL_DPKG_BUILDFLAGS)
  kormel_debian_flags(kormel_compile_hardening CPPFLAGS CXXFLAGS)
  kormel_debian_flags(kormel_link_hardening LDFLAGS)
endif()
kormel_with_floor(kormel_compile_hardening ${kormel_hardening_compile})
kormel_with_floor(kormel_link_hardening ${kormel_hardening_link})
message(STATUS "Hardening ${kormel_hardened_configs}: ${kormel_compile_hardening}; linking ${kormel_link_hardening}")

string(REPLACE ";" "," kormel_hardened_when "$<CONFIG:${kormel_hardened_configs}>")
add_compile_options("$<${kormel_hardened_when}:${kormel_compile_hardening}>")
add_link_options("$<${kormel_hardened_when}:${kormel_link_hardening}>")

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
