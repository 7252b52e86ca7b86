# halvex_debian_changelog(<output> <source package> <maintainer> <expected version>):
# the Debian changelog of the packages, written to <output> from CHANGELOG.md
# at the root: each section "## VERSION - YYYY-MM-DD" becomes an entry
# "<source> (VERSION) unstable; urgency=medium" with the section's "- " items
# as "  * " items, signed by <maintainer> at midnight UTC of that day. Stops
# naming the file and line when a line fits none of that, or when the newest
# version is not <expected version>.
set(HALVEX_CHANGELOG_MD ${CMAKE_CURRENT_LIST_DIR}/../../CHANGELOG.md)

# "Fri, 25 Dec 2026 00:00:00 +0000" for 2026-12-25 (Sakamoto's weekday rule).
function(halvex_rfc2822_midnight variable year month day)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET weekdays ${weekday} weekday)
  list(GET months ${index} month_name)
  math(EXPR day "${day}")
  set(${variable} "${weekday}, ${day} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

function(halvex_debian_changelog output source maintainer expected_version)
  file(STRINGS ${HALVEX_CHANGELOG_MD} lines)
  set(text "")
  set(trailer "")
  set(first_version "")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    set(where "${HALVEX_CHANGELOG_MD}:${line_number}")
    if(line MATCHES "^## ([0-9]+[.][0-9]+[.][0-9]+) - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
      set(version ${CMAKE_MATCH_1})
      halvex_rfc2822_midnight(date ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
      if(first_version STREQUAL "")
        set(first_version ${version})
      endif()
      string(APPEND text "${trailer}${source} (${version}) unstable; urgency=medium\n\n")
      set(trailer "\n -- ${maintainer}  ${date}\n\n")
    elseif(trailer STREQUAL "")
      # The title and the words before the first version.
      continue()
    elseif(line MATCHES "^- (.+)$")
      string(APPEND text "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  ([^ ].*)$")
      string(APPEND text "    ${CMAKE_MATCH_1}\n")
    elseif(NOT line STREQUAL "")
      message(FATAL_ERROR "${where}: neither '## VERSION - YYYY-MM-DD', a '- ' item nor its "
                          "continuation: ${line}")
    endif()
  endforeach()
  if(NOT first_version STREQUAL expected_version)
    message(FATAL_ERROR "${HALVEX_CHANGELOG_MD}: the newest version is '${first_version}', "
                        "halvex.h says ${expected_version}: add its section")
  endif()
  string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
  # Written only when it changes, so that configuring again rebuilds nothing.
  set(old "")
  if(EXISTS ${output})
    file(READ ${output} old)
  endif()
  if(NOT old STREQUAL "${text}${trailer}")
    file(WRITE ${output} "${text}${trailer}")
  endif()
endfunction()
