# Files made or copied at build time: the known-dumps lists next to the
# programs in the build tree (where they look first when run from there),
# and the gzipped man pages.

set(VT_KNOWN_DUMPS
  data/known-dumps/README.md
  data/known-dumps/ngp.xml
  data/known-dumps/ngpc.xml
)
# The lists into DIR/known-dumps, where a program built into DIR finds them.
function(vt_copy_known_dumps dir)
  foreach(file ${VT_KNOWN_DUMPS})
    get_filename_component(name ${file} NAME)
    configure_file(${CMAKE_SOURCE_DIR}/${file} ${dir}/known-dumps/${name} COPYONLY)
  endforeach()
endfunction()
vt_copy_known_dumps(${CMAKE_BINARY_DIR})

# FILE.gz next to FILE, built with the programs; -n keeps the package
# reproducible (no name or time stamp inside).
function(vt_gzip target file)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9n -c ${file} > ${file}.gz
    DEPENDS ${file})
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()

set(VT_MAN_PAGES vanterra.1 vanterra-cli.1)
set(VT_MAN_GZ)
foreach(page ${VT_MAN_PAGES})
  configure_file(man/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  vt_gzip(man_${page} ${CMAKE_BINARY_DIR}/man/${page})
  list(APPEND VT_MAN_GZ ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
