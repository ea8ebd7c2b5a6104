# Writes the AppStream metadata from its template (app/localhost.quilmo.Quilmo.metainfo.xml.in).
#   METAINFO_TEMPLATE        the template
#   METAINFO_OUTPUT          the file to write (rewritten only when its content changes)
#   METAINFO_VERSION         the program's version, for the release
#   METAINFO_SCREENSHOT_URL  the http(s) address of the folder the screenshots are published in;
#                            empty: the metadata lists no screenshots
# CMakeLists.txt includes it; the packaging tests run it as a script (cmake -D... -P) to check the
# metadata with screenshots as well.
file(READ "${METAINFO_TEMPLATE}" metainfo_text)
# The template's own comment says how it is made: not for the installed file.
string(REGEX REPLACE "<!-- The AppStream metadata[^>]*-->\n" "" metainfo_text "${metainfo_text}")
if("${METAINFO_SCREENSHOT_URL}" STREQUAL "")
  string(REGEX REPLACE "[ ]*<!-- screenshots -->.*<!-- /screenshots -->\n\n?" "" metainfo_text "${metainfo_text}")
else()
  if(NOT METAINFO_SCREENSHOT_URL MATCHES "^https?://")
    message(FATAL_ERROR "The screenshots' address must begin with http:// or https://: ${METAINFO_SCREENSHOT_URL}")
  endif()
  string(REGEX REPLACE "/+$" "" METAINFO_SCREENSHOT_URL "${METAINFO_SCREENSHOT_URL}")
  string(REGEX REPLACE "[ ]*<!-- /?screenshots -->\n" "" metainfo_text "${metainfo_text}")
endif()
file(CONFIGURE OUTPUT "${METAINFO_OUTPUT}" CONTENT "${metainfo_text}" @ONLY)
