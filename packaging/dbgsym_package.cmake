# Run by CPack once it has made the packages (CPACK_POST_BUILD_SCRIPTS): finishes the
# debug-symbol package as Debian's own -dbgsym packages are. CPack 3.25 lists its files
# in md5sums under CPack's staging folder, not where they install, and gives it no
# documentation folder; here its md5sums are made again from its files, and
# /usr/share/doc/PACKAGE-dbgsym leads to the package's own folder, whose copyright file
# covers it (it depends on that exact version).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  set(root ${CPACK_TOPLEVEL_DIRECTORY}/dbgsym-tree)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND dpkg-deb --raw-extract ${package} ${root} COMMAND_ERROR_IS_FATAL ANY)

  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/usr/*)
  list(SORT files)
  set(sums "")
  foreach(path IN LISTS files)
    file(MD5 ${root}/${path} sum)
    string(APPEND sums "${sum}  ${path}\n")
  endforeach()
  file(WRITE ${root}/DEBIAN/md5sums "${sums}")

  string(TOLOWER ${CPACK_PACKAGE_NAME} name)
  file(MAKE_DIRECTORY ${root}/usr/share/doc)
  file(CREATE_LINK ${name} ${root}/usr/share/doc/${name}-dbgsym SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group --build ${root} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${root})
endforeach()
