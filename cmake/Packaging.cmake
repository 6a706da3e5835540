# Installation in the usual places (the Debian package in debian/ installs
# through these rules too):
#   bin/Tenvaro, bin/tenvaro-pins, bin/tenvaro-lines
#   share/applications/tenvaro.desktop, tenvaro-pins.desktop
#   share/metainfo/invalid.tenvaro.tenvaro.metainfo.xml (for software centres)
#   share/icons/hicolor/NxN/apps/tenvaro.png (the application's own 32 x 32
#     icon, and whole-multiple enlargements of it)
#   share/man/man1/Tenvaro.1.gz, tenvaro-pins.1.gz, tenvaro-lines.1.gz
#   lib/udev/rules.d/60-tenvaro.rules (the ppdev devices for the user at the
#     machine) and lib/modules-load.d/tenvaro.conf (ppdev loaded at boot):
#     udev and systemd read them under the /usr prefix the package uses
#   lib/tmpfiles.d/tenvaro.conf (/run/tenvaro, root's folder for the locks of ports with no device)
include(GNUInstallDirs)
# "make install" takes what the build made rather than first checking the
# whole tree (tests and benchmarks included) for changes: build, then install.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
find_package(Qt6 REQUIRED COMPONENTS Gui)

set(TENVARO_ICON ${PROJECT_SOURCE_DIR}/app/MAINICON.png)
set(TENVARO_LARGE_ICON_SIZES 64 128 256)

install(TARGETS Tenvaro tenvaro-pins tenvaro-lines RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/tenvaro.desktop packaging/tenvaro-pins.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/invalid.tenvaro.tenvaro.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# bash-completion loads a command's file by the command's name, on demand,
# from this fixed place (its pkg-config file would say the same).
install(FILES packaging/bash-completion/Tenvaro packaging/bash-completion/tenvaro-pins
              packaging/bash-completion/tenvaro-lines
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
# Not CMAKE_INSTALL_LIBDIR: udev and systemd look in lib/ whatever the
# architecture's library folder is.
install(FILES packaging/60-tenvaro.rules DESTINATION lib/udev/rules.d)
install(FILES packaging/tenvaro.conf DESTINATION lib/modules-load.d)
# systemd-tmpfiles reads lib/tmpfiles.d under /usr whatever the libdir.
install(FILES packaging/tenvaro.tmpfiles DESTINATION lib/tmpfiles.d RENAME tenvaro.conf)
install(FILES ${TENVARO_ICON} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps RENAME tenvaro.png)

add_executable(ScaleIcon packaging/ScaleIcon.cpp)
target_link_libraries(ScaleIcon PRIVATE Qt6::Gui)
set(large_icons)
foreach(size IN LISTS TENVARO_LARGE_ICON_SIZES)
  set(icon ${CMAKE_BINARY_DIR}/icons/${size}x${size}/tenvaro.png)
  add_custom_command(OUTPUT ${icon}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
                     COMMAND ScaleIcon ${TENVARO_ICON} ${icon} ${size}
                     DEPENDS ScaleIcon ${TENVARO_ICON}
                     COMMENT "Enlarging the icon to ${size}x${size}")
  list(APPEND large_icons ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian keeps manual pages compressed, without a time stamp in the gzip header.
set(man_pages)
foreach(page Tenvaro.1 tenvaro-pins.1 tenvaro-lines.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page}
                     COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${page}
                     DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
                     COMMENT "Compressing the manual page ${page}")
  list(APPEND man_pages ${compressed})
endforeach()
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

add_custom_target(tenvaro_install_data ALL DEPENDS ${large_icons} ${man_pages})
