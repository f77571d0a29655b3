# The Debian package (scripts/package): the installed tree under /usr, with the
# run-time dependencies worked out by dpkg-shlibdeps from the libraries the
# program links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VENDOR Kelvane)
set(CPACK_PACKAGE_CONTACT "Kelvane <packages@kelvane.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prepares audio for cutting vinyl record masters")
# The extended description; the summary above is its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Kelvane lays out the groove of each side of a record revolution by revolution
from the tracks' audio and the lathe, record and groove settings, analyses the
groove and reports where it runs into trouble, and renders an analog preview
of how the cut will sound. It exports lathe masters, groove files, previews,
cut sheets and issue reports.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Libraries the toolkit loads at run time, which dpkg-shlibdeps cannot see;
# the help view loads GTK and WebKit by their unversioned names, which only
# their development packages provide. Links go to the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "xdg-utils, libxext6, libxcursor1, libxinerama1, libxrender1, libxrandr2, libgtk-3-dev, libwebkit2gtk-4.0-dev")
set(CPACK_STRIP_FILES ON)

# What Debian asks of every package: its copyright and a compressed changelog.
set(kv_package_doc "${CMAKE_BINARY_DIR}/package-doc")
file(MAKE_DIRECTORY "${kv_package_doc}")
# Compressed when configuring: an install after building the program alone
# finds it too.
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/Resources/Desktop/changelog")
execute_process(COMMAND gzip -9 -n -c "${CMAKE_SOURCE_DIR}/Resources/Desktop/changelog"
  OUTPUT_FILE "${kv_package_doc}/changelog.gz" COMMAND_ERROR_IS_FATAL ANY)
install(FILES "${CMAKE_SOURCE_DIR}/Resources/Desktop/copyright" "${kv_package_doc}/changelog.gz" DESTINATION share/doc/kelvane)

include(CPack)
