# The .deb made by `cpack --config build/CPackConfig.cmake`: the install step's files under /usr,
# package "zarodownload" (the name the program looks for in dpkg's lists to know it was installed
# from its .deb, so its updates defer to the package manager), named as the update feed names the
# release file.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarodownload)
set(CPACK_PACKAGE_VERSION ${ZD_VERSION})
set(CPACK_PACKAGE_FILE_NAME ZaroDownload-${ZD_VERSION}-linux-x86_64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Download manager: HTTP(S) and FTP(S) with parallel connections, torrents, videos")
set(CPACK_PACKAGE_CONTACT "Zaro Download developers <dev@zarodownload.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Installed with DESTDIR into the staging folder and the prefix /usr, so the manifests name the
# host's real path and land in /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
# The libraries' packages from the programs' own needs (dpkg-shlibdeps), plus the tools run by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# ldns (DNS over TLS and HTTPS) and libproxy (the desktop's proxy settings) are opened at run time.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, 7zip, bubblewrap, gpgv, libldns3, libproxy1v5")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "yt-dlp, ffmpeg, gallery-dl")
# The manifests in /etc are configuration files (written by zd-install-files beside the launcher entry).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/conffiles)
include(CPack)
