# Install rules and the two Debian packages (tools/package.sh builds them into build/packages):
#   zm-server  zappserver, zadmin, the schema scripts, the example settings /etc/zm/zappserver.ini and
#              the systemd unit zappserver.service (a user of its own, a state directory for SQLite)
#   zm-client  zmenu and the module libDEzAravu.so beside it (zmenu loads the module it finds there),
#              the module's C header for other hosts
include(GNUInstallDirs)

set(ZM_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zm)

install(TARGETS zappserver zadmin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/schema/scripts
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zm-server/schema COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zappserver.ini DESTINATION /etc/zm COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/haproxy.cfg.in DESTINATION ${CMAKE_INSTALL_DATADIR}/zm-server
        COMPONENT server)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zappserver.service DESTINATION lib/systemd/system COMPONENT server)

install(TARGETS zmenu RUNTIME DESTINATION ${ZM_PRIVATE_LIBDIR} COMPONENT client)
install(TARGETS DEzAravu LIBRARY DESTINATION ${ZM_PRIVATE_LIBDIR} COMPONENT client)
install(FILES ${PROJECT_SOURCE_DIR}/entry/exports.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zm COMPONENT client)
# zmenu on the PATH is a link: the program itself stays beside its module.
file(RELATIVE_PATH zmenu_target /${CMAKE_INSTALL_BINDIR} /${ZM_PRIVATE_LIBDIR}/zmenu)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/packaging)
file(CREATE_LINK ${zmenu_target} ${CMAKE_BINARY_DIR}/packaging/zmenu SYMBOLIC)
install(FILES ${CMAKE_BINARY_DIR}/packaging/zmenu DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT client)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Equipo DEzAravu <dezaravu@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Carga de las horas trabajadas a la nómina")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server client)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME zm-server)
set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME zm-client)
# Qt loads its SQL drivers and platform plugins at run time, which the library scan cannot see.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, libqt6sql6-sqlite")
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "libqt6sql6-psql")
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "zappserver, el servidor de aplicaciones de la carga de horas, como servicio, y zadmin, su herramienta de administración")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION "zmenu y el módulo DEzAravu que carga")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm ${PROJECT_SOURCE_DIR}/packaging/debian/conffiles)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The packages built, unpacked into a scratch root and the installed programs run from there.
add_test(NAME package_install
         COMMAND bash ${PROJECT_SOURCE_DIR}/packaging/tests/install-test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package_install PROPERTIES LABELS "package;e2e" TIMEOUT 600)
