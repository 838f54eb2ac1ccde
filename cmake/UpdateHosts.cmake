# Where a launcher fetches its updates from, as GLINTPOST_UPDATE_HOST names it: one update host or
# several separated by ";", tried in that order, each "host", "host:port", "http://host[:port]" or
# "https://host[:port]" (no scheme is http). glintpost_update_urls(SETTING NEWS PATCH PORT) checks
# SETTING, failing the configure on a malformed one, and sets
#   NEWS    the first host's news page
#   PATCH   every host's patch base URL, in order, as a C initializer: "u1","u2"
#   PORT    the first host's port
# Included by ui/, it checks GLINTPOST_UPDATE_HOST itself and sets GLINTPOST_NEWS_URL,
# GLINTPOST_PATCH_URLS and GLINTPOST_UPDATE_PORT (the port the tests serve their releases on). Its
# test runs it with cmake -P.

function(glintpost_update_urls setting news_var patch_var port_var)
  set(fix "GLINTPOST_UPDATE_HOST takes host[:port], http://host[:port] or https://host[:port], \
several separated by \";\" (tried in that order)")
  set(news "")
  set(patch "")
  set(port "")
  set(seen "")
  # A ";" is also CMake's list separator: each element is one host, empty ones included.
  foreach(entry IN LISTS setting)
    if(entry STREQUAL "")
      message(FATAL_ERROR "GLINTPOST_UPDATE_HOST \"${setting}\" has an empty entry. ${fix}")
    endif()
    if(entry MATCHES "[ \t\r\n]")
      message(FATAL_ERROR "GLINTPOST_UPDATE_HOST \"${entry}\" holds a blank. ${fix}")
    endif()
    set(scheme http)
    set(rest "${entry}")
    if(entry MATCHES "^([A-Za-z][A-Za-z0-9+.-]*)://(.*)$")
      string(TOLOWER "${CMAKE_MATCH_1}" scheme)
      set(rest "${CMAKE_MATCH_2}")
      if(NOT scheme MATCHES "^https?$")
        message(FATAL_ERROR
          "GLINTPOST_UPDATE_HOST \"${entry}\" has the scheme ${scheme}://, not http:// or https://")
      endif()
    endif()
    if(rest MATCHES "[/?#]")
      message(FATAL_ERROR "GLINTPOST_UPDATE_HOST \"${entry}\" has a path: the launcher adds \
/upd/patch/ and /upd/news/ to the host itself. ${fix}")
    endif()
    string(REGEX REPLACE ":.*" "" host "${rest}")
    if(host STREQUAL "")
      message(FATAL_ERROR "GLINTPOST_UPDATE_HOST \"${entry}\" names no host. ${fix}")
    endif()
    set(label "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?")
    if(NOT host MATCHES "^${label}(\\.${label})*$")
      message(FATAL_ERROR "GLINTPOST_UPDATE_HOST \"${entry}\": \"${host}\" is no host name or IPv4 \
address (letters, digits, \"-\" and \".\")")
    endif()
    if(scheme STREQUAL "https")
      set(host_port 443)
    else()
      set(host_port 80)
    endif()
    if(rest MATCHES ":(.*)$")
      set(host_port "${CMAKE_MATCH_1}")
      string(LENGTH "${host_port}" digits)
      if(NOT host_port MATCHES "^[1-9][0-9]*$" OR digits GREATER 5 OR host_port GREATER 65535)
        message(FATAL_ERROR
          "GLINTPOST_UPDATE_HOST \"${entry}\": \"${host_port}\" is no port (1 to 65535)")
      endif()
    endif()
    set(base "${scheme}://${rest}")
    string(TOLOWER "${base}" key)
    if(key IN_LIST seen)
      message(FATAL_ERROR "GLINTPOST_UPDATE_HOST \"${setting}\" names ${base} twice")
    endif()
    list(APPEND seen "${key}")
    if(patch STREQUAL "")
      set(news "${base}/upd/news/index.html")
      set(port ${host_port})
      set(patch "\"${base}/upd/patch/\"")
    else()
      string(APPEND patch ",\"${base}/upd/patch/\"")
    endif()
  endforeach()
  if(patch STREQUAL "")
    message(FATAL_ERROR "GLINTPOST_UPDATE_HOST is empty. ${fix}")
  endif()
  set(${news_var} "${news}" PARENT_SCOPE)
  set(${patch_var} "${patch}" PARENT_SCOPE)
  set(${port_var} "${port}" PARENT_SCOPE)
endfunction()

glintpost_update_urls("${GLINTPOST_UPDATE_HOST}" GLINTPOST_NEWS_URL GLINTPOST_PATCH_URLS
  GLINTPOST_UPDATE_PORT)
