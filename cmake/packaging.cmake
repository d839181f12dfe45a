# The Debian package, made by CPack's DEB generator from the install rules;
# scripts/package.sh configures a build folder for it and runs cpack there.

# One version for the program and its package: the one --version prints.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/core/about.h release REGEX "kReleaseVersion\\[\\] = \"")
string(REGEX REPLACE ".*\"(.+)\".*" "\\1" release "${release}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pomurika)
set(CPACK_PACKAGE_VERSION ${release})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# No address of the project's own yet: the reserved .invalid domain until there is one.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Pomurika developers <developers@pomurika.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture on the desktop with a day countdown")
# dpkg shows the long description with these line breaks, so they stay under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "\
Pomurika shows one picture on the desktop as a borderless window exactly the
picture's size, with a message over it that counts the days to, and then
since, a date you choose. The picture is a JPEG or BMP file, or a random one
from a folder, optionally changed every few seconds.

Drag the picture to move the window, drag the message to move it over the
picture, drop a picture file on the window to show it, and right-click for
the options. Its texts are in Japanese.")
# dpkg-shlibdeps finds the libraries the program links; what it loads by name is added
# here: Qt's X11 platform plug-in, the Japanese fonts the message and dialogs are drawn
# with, and Qt's own translations.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
  qt6-qpa-plugins fonts-noto-cjk fonts-ipafont-gothic qt6-translations-l10n)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The copyright statement and the changelog belong to the package alone, not to an
# install in a user's folder.
set(package_docs ${CMAKE_BINARY_DIR}/package-docs.cmake)
file(CONFIGURE OUTPUT ${package_docs} @ONLY CONTENT [[
execute_process(COMMAND gzip -9n -c "@PROJECT_SOURCE_DIR@/data/changelog"
  OUTPUT_FILE "@CMAKE_BINARY_DIR@/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
file(INSTALL "@PROJECT_SOURCE_DIR@/data/copyright" "@CMAKE_BINARY_DIR@/changelog.gz"
  DESTINATION "${CMAKE_INSTALL_PREFIX}/share/doc/pomurika"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
]])
set(CPACK_INSTALL_SCRIPTS ${package_docs})

include(CPack)
