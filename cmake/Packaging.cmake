# What `cmake --install` puts under the prefix, and the Debian package CPack builds from it: the three programs and
# the agent's desktop entry, which is hidden from menus because the host application starts the agent.
include(GNUInstallDirs)

install(TARGETS quillet-dictate quillet-capture quillet-presence RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/quillet-dictate.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillet-helpers)
set(CPACK_PACKAGE_VENDOR Quillet)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quillet's desktop helpers: dictation agent, meeting capture, presence monitor")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillet <linux@quillet.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The runtime libraries as dpkg-shlibdeps finds them in the programs, so the package asks for exactly what they load.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Services and data the programs use at run time without linking them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pocketsphinx-en-us, at-spi2-core, pulseaudio | pipewire-pulse")
set(CPACK_STRIP_FILES ON)
include(CPack)
