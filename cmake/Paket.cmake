# Install rules and the two Debian packages made from one build (cpack -G DEB):
#   vevize-kavra  the program, its desktop entry and icon, the README
#   kavra-relay   the relay, its systemd unit, its /etc/default file, the relay README; a system
#                 user "kavra-relay" is created on install and the service enabled and started
include(GNUInstallDirs)

if(TARGET vevize-kavra)
  install(TARGETS vevize-kavra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/data/vevize-kavra.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/data/vevize-kavra.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vevize-kavra COMPONENT program)
endif()

if(TARGET kavra-relay)
  install(TARGETS kavra-relay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT relay)
  install(FILES ${PROJECT_SOURCE_DIR}/relay/kavra-relay.service
          DESTINATION lib/systemd/system COMPONENT relay)
  # Absolute: /etc stays /etc whatever the prefix of the binaries.
  install(FILES ${PROJECT_SOURCE_DIR}/relay/paket/default RENAME kavra-relay
          DESTINATION /etc/default COMPONENT relay)
  install(FILES ${PROJECT_SOURCE_DIR}/relay/README.md
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kavra-relay COMPONENT relay)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vevize-kavra)
set(CPACK_PACKAGE_VENDOR "Vevize Kavra")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vevize Kavra <kavra@vevize-kavra.net>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/paket)
set(CPACK_COMPONENTS_ALL program relay)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME vevize-kavra)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "Remote desktop for X11: host and viewer in one program\n Shows a six-digit code to let someone view and control this computer, or connects to another computer by its code, through a relay over TLS.")

set(CPACK_DEBIAN_RELAY_PACKAGE_NAME kavra-relay)
set(CPACK_DEBIAN_RELAY_PACKAGE_DEPENDS "adduser")
set(CPACK_COMPONENT_RELAY_DESCRIPTION
    "Relay server for Vevize Kavra\n Registers hosts under their codes, pairs viewers with them and forwards their sessions; runs as the systemd service kavra-relay.")
set(CPACK_DEBIAN_RELAY_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/relay/paket/postinst ${PROJECT_SOURCE_DIR}/relay/paket/prerm
    ${PROJECT_SOURCE_DIR}/relay/paket/postrm ${PROJECT_SOURCE_DIR}/relay/paket/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)

if(KAVRA_UJI AND NOT KAVRA_FUZZ AND TARGET vevize-kavra AND TARGET kavra-relay)
  add_test(NAME paket_periksa
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/periksa-paket.sh ${PROJECT_BINARY_DIR})
endif()
