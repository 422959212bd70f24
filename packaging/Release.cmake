# The release this tree builds. The version is the project's; the newest entry of the changelog
# must name it, and its date is the release's date (RELEASE_DATE, in the manual pages and the
# AppStream metadata). SOURCE_DATE_EPOCH, the time every file the build and the package make
# carries, is the environment's when set (as Debian's builds set it) and else that same date, so
# that two builds of one source give the same package.

set(changelog ${CMAKE_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
# The first line of the newest entry, "sdvigunki (<version>) unstable; ...", and its closing line,
# " -- Name <address>  Tue, 15 Dec 2026 12:00:00 +0000".
file(STRINGS ${changelog} entry REGEX "^sdvigunki \\(|^ -- " LIMIT_COUNT 2)
list(GET entry 0 heading)
list(GET entry 1 signature)
if(NOT heading MATCHES "^sdvigunki \\(([^)]+)\\)" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The newest entry of ${changelog} is not for version ${PROJECT_VERSION}: "
        "\"${heading}\". Add an entry for the release.")
endif()
if(NOT signature MATCHES ">  (.+)$")
    message(FATAL_ERROR "The newest entry of ${changelog} has no date: \"${signature}\"")
endif()
set(changelog_date ${CMAKE_MATCH_1})
execute_process(COMMAND date -u -d "${changelog_date}" +%F
    OUTPUT_VARIABLE RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
    execute_process(COMMAND date -d "${changelog_date}" +%s
        OUTPUT_VARIABLE SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a number of seconds: \"${SOURCE_DATE_EPOCH}\"")
endif()
# Every command the build runs sees it: rcc stamps each compiled-in file with its time, which
# would otherwise be the time the source was checked out.
set_property(GLOBAL PROPERTY RULE_LAUNCH_CUSTOM
    "${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH}")
