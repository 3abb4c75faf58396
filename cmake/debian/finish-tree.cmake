# Run by CPack on the staged package trees before it packs them, doing what
# Debian's packaging tools do: strips the programs and the static libraries
# (with dh_strip's options), and gzips the man pages and changelogs (gzip -9n:
# no name or time stamp, so the packages come out the same every time). A
# plain cmake --install keeps the files as they are.
set(nms_no_notes --remove-section=.comment --remove-section=.note)
file(GLOB_RECURSE nms_files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f IN LISTS nms_files)
  if(f MATCHES "/share/man/man[1-9]/[^/]+\\.[1-9]$" OR f MATCHES "/share/doc/[^/]+/changelog$")
    execute_process(COMMAND gzip -9nf "${f}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(f MATCHES "/bin/[^/]+$" AND NOT IS_SYMLINK "${f}")
    execute_process(COMMAND strip ${nms_no_notes} --strip-unneeded "${f}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(f MATCHES "\\.a$")
    execute_process(COMMAND strip ${nms_no_notes} --strip-debug --enable-deterministic-archives "${f}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
