# Run at every build (cmake -P): writes OUT with the project's VERSION and,
# when SRC is a git checkout, the commit it was built from; the file is
# touched only when that changes, so a build after no commit rebuilds
# nothing.
set(commit "")
find_program(GIT git)
if(GIT AND EXISTS "${SRC}/.git")
  execute_process(COMMAND ${GIT} -C "${SRC}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT} -C "${SRC}" status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE dirty OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(commit AND dirty)
    set(commit "${commit}-modified")
  endif()
endif()
set(text "#pragma once\n#define ORV_VERSION \"${VERSION}\"\n#define ORV_COMMIT \"${commit}\"\n")
set(old "")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
