# Run by `cmake --install` and by CPack: writes desktop entries (the applications' and file
# managers' actions) with the path of the program under the prefix being installed to (not the
# one the build was configured with), so that they start the program installed beside them.
# DESTDIR, CPack's staging folder among them, is where the files go, never part of the path.
# Given: orvane_entry_templates (the .in files, each named as the entry it writes),
# orvane_entry_folder (a build folder the entries are written to first), orvane_bindir and
# orvane_entries_dir (each relative to the prefix, or absolute), and ORVANE_FILE_TYPES (every
# type of file, for an entry that names them).

function(orvane_install_path out folder)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  # A relative prefix (`--prefix relative/folder`) is taken from the working folder, as CMake's own
  # installing takes it.
  cmake_path(ABSOLUTE_PATH folder NORMALIZE)
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

orvane_install_path(program "${orvane_bindir}/orvane")
orvane_install_path(entries "${orvane_entries_dir}")

# The Exec value: the path double-quoted, `"` `` ` `` `$` `\` escaped inside the quotes, then the
# key file's own escape of `\`, and `%` doubled.
string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${program}")
set(exec "\"${exec}\"")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" ORVANE_DESKTOP_EXEC "${exec}")

# One folder per prefix, so that installs to two prefixes at once do not write each other's entries.
string(MD5 prefix_key "${program}")
set(written "")
foreach(template IN LISTS orvane_entry_templates)
  get_filename_component(entry "${template}" NAME_WLE)
  configure_file("${template}" "${orvane_entry_folder}/${prefix_key}/${entry}" @ONLY)
  list(APPEND written "${orvane_entry_folder}/${prefix_key}/${entry}")
endforeach()
file(INSTALL DESTINATION "${entries}" TYPE FILE FILES ${written})
