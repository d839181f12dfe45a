# Writes the desktop entry for the prefix given at install time, so that it starts the
# installed program wherever it was installed. Expects desktop_in and desktop_out.
set(exe "${CMAKE_INSTALL_PREFIX}/bin/pomurika")
set(icon "${CMAKE_INSTALL_PREFIX}/share/icons/hicolor/256x256/apps/pomurika.png")
# Exec takes a quoted argument: \ " ` $ are escaped inside the quotes, % is doubled, and
# the value's own escape rule doubles every backslash once more.
string(REPLACE "\\" "\\\\" quoted "${exe}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" quoted "${quoted}")
endforeach()
string(REPLACE "%" "%%" quoted "${quoted}")
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(POMURIKA_EXEC "\"${quoted}\"")
string(REPLACE "\\" "\\\\" POMURIKA_ICON "${icon}")
# Installed with the system (a package), the program is on the PATH and the icon in the
# theme every desktop searches: plain names, as the desktop's own tools expect.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(POMURIKA_EXEC pomurika)
  set(POMURIKA_ICON pomurika)
endif()
configure_file("${desktop_in}" "${desktop_out}" @ONLY)
