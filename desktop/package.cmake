# The Debian package (cpack -G DEB, or scripts/package.sh): what it holds is what
# `cmake --install` installs; here are its name, description, dependencies and install step.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ostrelle)
set(CPACK_PACKAGE_VERSION ${OSTRELLE_VERSION})
set(CPACK_PACKAGE_CONTACT "The Ostrelle developers <developers@ostrelle.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "network toolbox: route trace, DNS servers and mail exchangers")
set(CPACK_PACKAGE_DESCRIPTION
"Ostrelle is a small network toolbox for the desktop. Its main window traces
the route to a host with ICMP echo probes of rising time-to-live and lists
every hop as it answers. Its DNS window shows the DNS servers and domain of
this machine and the mail exchangers of a domain, found with a DNS query that
Ostrelle builds, sends and reads itself; its connection status window tells
whether this machine has a route to the Internet over a link that is up,
through a LAN or a modem, and whether a proxy is set; its account tools show
the time of day and the user accounts of this or another computer, and
whether an account name is known.

Route traces need no root: the probes are sent by a small helper that holds
the capability cap_net_raw and drops it once its socket is open.")
# The paths in the manual page and the install step are those of CMAKE_INSTALL_PREFIX.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the binaries link come from dpkg-shlibdeps; these it cannot see: Qt's
# display plugins, the windows' font, Samba's configuration, and setcap for the install step.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, samba-common, libcap2-bin")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
