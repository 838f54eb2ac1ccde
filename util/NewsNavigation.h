#pragma once

#include <string_view>

// Where the news view sends a navigation (a link followed, a redirect, a page's script).
enum class NewsNavigation {
  Show,           // a page of the news page's own server (scheme, host and port): in the view
  Blank,          // "about:blank", which shows nothing: in the view
  OpenInBrowser,  // any other http or https page: to the player's default browser
  Drop,           // anything else, and any URL that does not read plainly: nowhere
};

// Where url goes, for a news view showing the plain HTTP page newsUrl. The page is not signed: it
// may lead anywhere, so nothing but its own server stays inside the launcher.
NewsNavigation RouteNewsNavigation(std::string_view url, std::string_view newsUrl);
