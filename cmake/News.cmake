# SPDX-License-Identifier: GPL-3.0-or-later
#
# The release notes made from NEWS.md: the Debian changelog of the package
# and the <releases> of the AppStream description. NEWS.md holds, newest
# first, a line "## VERSION (YYYY-MM-DD)" per version and below it one
# "- " line per item, continued on lines indented by two spaces; anything
# else (the title, the paragraph under it, blank lines) is left out.
#
# ostravel_news(NEWS VERSION MAINTAINER CHANGELOG RELEASES_VAR)
#   reads NEWS, stops the configure step when its newest version is not
#   VERSION (the project's), writes the Debian changelog to CHANGELOG (each
#   version's entry signed by MAINTAINER) and sets RELEASES_VAR to the
#   <releases> element. NEWS becomes a dependency of the configure step.

# The day of the week of a date, "Mon" to "Sun" (Zeller's congruence).
function(ostravel_weekday year month day out)
  if(month LESS 3)
    math(EXPR month "${month} + 12")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR k "${year} % 100")
  math(EXPR j "${year} / 100")
  math(EXPR h "(${day} + (13 * (${month} + 1)) / 5 + ${k} + ${k} / 4 + ${j} / 4 + 5 * ${j}) % 7")
  set(names Sat Sun Mon Tue Wed Thu Fri)
  list(GET names ${h} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(ostravel_news news version maintainer changelog releases_var)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${news})
  file(READ ${news} text)
  # One list element per line; the semicolons of the text are kept aside
  # so that CMake's list separator does not split them.
  string(REPLACE ";" "@OSTRAVEL_SEMICOLON@" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")

  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  set(versions "")
  set(entry "")    # the changelog lines of the version being read
  set(items "")    # its items for AppStream, one <li> each
  set(item "")     # the item being read
  set(debian "")
  set(releases "")
  # Ends the item being read; ends the version being read too with "version".
  macro(ostravel_news_flush what)
    if(NOT item STREQUAL "")
      string(REPLACE "&" "&amp;" li "${item}")
      string(REPLACE "<" "&lt;" li "${li}")
      string(REPLACE ">" "&gt;" li "${li}")
      string(REPLACE "`" "" li "${li}")
      string(APPEND items "          <li>${li}</li>\n")
      set(item "")
    endif()
    if("${what}" STREQUAL "version" AND NOT current STREQUAL "")
      if(items STREQUAL "")
        message(FATAL_ERROR "${news}: version ${current} lists no change")
      endif()
      string(APPEND debian "ostravel (${current}) unstable; urgency=medium\n\n${entry}\n"
                           " -- ${maintainer}  ${current_date}\n\n")
      string(APPEND releases "    <release version=\"${current}\" date=\"${current_iso}\">\n"
                             "      <description>\n        <ul>\n${items}        </ul>\n"
                             "      </description>\n    </release>\n")
      set(entry "")
      set(items "")
    endif()
  endmacro()

  set(current "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^## ([0-9][0-9.]*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      ostravel_news_flush(version)
      set(current ${CMAKE_MATCH_1})
      set(current_iso "${CMAKE_MATCH_2}-${CMAKE_MATCH_3}-${CMAKE_MATCH_4}")
      math(EXPR y "${CMAKE_MATCH_2}")
      math(EXPR m "${CMAKE_MATCH_3}")
      math(EXPR d "${CMAKE_MATCH_4}")
      math(EXPR month_index "${m} - 1")
      list(GET months ${month_index} month_name)
      ostravel_weekday(${y} ${m} ${d} weekday)
      set(current_date "${weekday}, ${CMAKE_MATCH_4} ${month_name} ${CMAKE_MATCH_2} 00:00:00 +0000")
      list(APPEND versions ${current})
    elseif(line MATCHES "^## ")
      message(FATAL_ERROR "${news}: \"${line}\" is not \"## VERSION (YYYY-MM-DD)\"")
    elseif(NOT current STREQUAL "" AND line MATCHES "^- (.*)$")
      ostravel_news_flush(item)
      set(item "${CMAKE_MATCH_1}")
      string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
    elseif(NOT current STREQUAL "" AND NOT item STREQUAL "" AND line MATCHES "^  +(.*)$")
      string(APPEND item " ${CMAKE_MATCH_1}")
      string(APPEND entry "    ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
  ostravel_news_flush(version)

  list(LENGTH versions count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${news} names no version")
  endif()
  list(GET versions 0 newest)
  if(NOT newest STREQUAL version)
    message(FATAL_ERROR "${news}: the newest version is ${newest}, the project's is ${version}: "
                        "say what changed in ${version} there")
  endif()
  string(REPLACE "@OSTRAVEL_SEMICOLON@" ";" debian "${debian}")
  string(REPLACE "@OSTRAVEL_SEMICOLON@" ";" releases "${releases}")
  # The changelog ends with its last signature line, without a blank line.
  string(REGEX REPLACE "\n\n$" "\n" debian "${debian}")
  # Written only when it changes, so that the compressed copy is made again
  # only then.
  file(WRITE ${changelog}.new "${debian}")
  file(COPY_FILE ${changelog}.new ${changelog} ONLY_IF_DIFFERENT)
  file(REMOVE ${changelog}.new)
  set(${releases_var} "  <releases>\n${releases}  </releases>" PARENT_SCOPE)
endfunction()
