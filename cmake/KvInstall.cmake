# Installs the program like a desktop application. The program finds its
# read-only data from its own place (<prefix>/bin/kelvane ->
# <prefix>/share/Kelvane), so the folders below are fixed names, not the
# GNUInstallDirs variables: /usr, /usr/local and a user's prefix work alike.
set(kv_app_id app.kelvane.Kelvane)
set(kv_desktop_dir "${CMAKE_SOURCE_DIR}/Resources/Desktop")

install(PROGRAMS $<TARGET_FILE:Kelvane> DESTINATION bin RENAME kelvane)
# Stripped like installed targets are (cmake --install --strip, the package).
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/kelvane\" COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/Resources/Presets/" DESTINATION share/Kelvane/FactoryPresets
        FILES_MATCHING PATTERN "*.json")
# The help pages as the build gathers them (static pages, What's New and the
# acknowledgements written at build time).
install(DIRECTORY "${KV_HELP_PAGES_DIR}/" DESTINATION share/Kelvane/Help)

install(FILES "${kv_desktop_dir}/${kv_app_id}.desktop" DESTINATION share/applications)
install(FILES "${kv_desktop_dir}/${kv_app_id}.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${kv_desktop_dir}/${kv_app_id}.xml" DESTINATION share/mime/packages)
foreach(size 16 22 24 32 48 64 128 256 512)
  install(FILES "${CMAKE_SOURCE_DIR}/Resources/Images/AppIcon/${size}.png"
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${kv_app_id}.png)
endforeach()
