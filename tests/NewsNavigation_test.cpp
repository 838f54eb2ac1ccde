#include "util/NewsNavigation.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr NewsNavigation Show = NewsNavigation::Show;
constexpr NewsNavigation Blank = NewsNavigation::Blank;
constexpr NewsNavigation Outside = NewsNavigation::OpenInBrowser;
constexpr NewsNavigation Drop = NewsNavigation::Drop;

TEST(NewsNavigation, OnlyTheNewsServerStaysInTheView) {
  const std::string news = "http://News.Example:8780/upd/news/index.html";
  const struct {
    std::string url;
    NewsNavigation where;
  } cases[] = {
      // The news server itself: any path, query or fragment, in any letter case.
      {"http://news.example:8780/upd/news/index.html", Show},
      {"http://news.example:8780/upd/news/index.html#top", Show},
      {"http://news.example:8780/upd/news/2024.html?page=2", Show},
      {"http://news.example:8780", Show},
      {"http://news.example:8780?x", Show},
      {"HTTP://NEWS.EXAMPLE:8780/Other", Show},
      {"http://news.example:08780/", Show},
      {"http://news.example:8780/#@evil.example/", Show},  // the "@" is in the fragment
      // Other servers, other ports, the other scheme: to the default browser.
      {"http://evil.example/", Outside},
      {"http://evil.example/@news.example:8780/", Outside},
      {"http://news.example/upd/news/index.html", Outside},
      {"http://news.example:80/", Outside},
      {"http://news.example:8781/", Outside},
      {"https://news.example:8780/", Outside},
      {"https://evil.example/login?next=%2F", Outside},
      {"http://news.example.:8780/", Outside},  // a trailing dot is another name
      {"http://news.example.evil:8780/", Outside},
      {"http://sub.news.example:8780/", Outside},
      {"http://127.0.0.1:8780/", Outside},
      {"http://[::1]:8780/", Outside},
      {"http://xn--nws-fla.example/", Outside},
      {"http://news.example:/", Outside},  // "host:" is port 80
      // A user name hides the real host; backslashes, quotes, spaces and control bytes are read
      // differently by browsers and command lines; hosts that are no plain names; bad ports.
      {"http://news.example:8780@evil.example/", Drop},
      {"http://news.example:8780:pw@evil.example/", Drop},
      {"http://user@news.example:8780/", Drop},
      {"http://news.example:8780\\@evil.example/", Drop},
      {"http:\\\\evil.example\\", Drop},
      {"http://evil.example/\" --flag", Drop},
      {"http://evil.example/a b", Drop},
      {"http://news.example:8780/\t", Drop},
      {" http://news.example:8780/", Drop},
      {"http://news.example:8780/\xc3\xa9", Drop},
      {"http://news%2Eexample:8780/", Drop},
      {"http://news.example%00.evil:8780/", Drop},
      {"http://news.example:8780.evil/", Drop},
      {"http://news.example:0/", Drop},
      {"http://news.example:65536/", Drop},
      {"http://news.example:123456/", Drop},
      {"http://news.example:-1/", Drop},
      {"http://[::1/", Drop},
      {"http://[]/", Drop},
      {"http://[::g]/", Drop},
      {"http:///upd/news/index.html", Drop},
      {"http://:8780/", Drop},
      // Not absolute http or https.
      {"http:news.example/", Drop},
      {"http:/news.example/", Drop},
      {"//news.example:8780/upd/news/index.html", Drop},
      {"/upd/news/index.html", Drop},
      {"index.html", Drop},
      {"", Drop},
      {"javascript:alert(1)", Drop},
      {"JavaScript:location='http://news.example:8780/'", Drop},
      {"vbscript:msgbox(1)", Drop},
      {"file:///C:/Windows/win.ini", Drop},
      {"file://news.example:8780/", Drop},
      {"mailto:news@example", Drop},
      {"ftp://news.example:8780/", Drop},
      {"res://ieframe.dll/navcancl.htm", Drop},
      {"about:<script>alert(1)</script>", Drop},
      {"about:blank#x", Drop},
      {"about:", Drop},
      {"data:text/html,<b>x</b>", Drop},
      // The empty page.
      {"about:blank", Blank},
      {"ABOUT:Blank", Blank},
  };
  for (const auto& c : cases) EXPECT_EQ(RouteNewsNavigation(c.url, news), c.where) << c.url;
}

TEST(NewsNavigation, TheSchemesOwnPortIsTheSameServer) {
  const struct {
    std::string news, url;
    NewsNavigation where;
  } cases[] = {
      {"http://news.example/upd/news/index.html", "http://news.example:80/a", Show},
      {"http://news.example:80/upd/news/index.html", "http://NEWS.example/a", Show},
      {"http://news.example/upd/news/index.html", "https://news.example/a", Outside},
      {"https://news.example/upd/news/index.html", "https://news.example:443/a", Show},
      {"https://news.example/upd/news/index.html", "http://news.example:443/a", Outside},
      {"http://[::1]:8780/upd/news/index.html", "http://[::1]:8780/a", Show},
      {"http://127.0.0.1:8780/upd/news/index.html", "http://127.0.0.1:8780/a", Show},
      {"http://127.0.0.1:8780/upd/news/index.html", "http://localhost:8780/a", Outside},
      // A news URL that does not read keeps nothing in the view.
      {"", "http://news.example/a", Outside},
      {"http://user@news.example/", "http://news.example/a", Outside},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RouteNewsNavigation(c.url, c.news), c.where) << c.news << " " << c.url;
}

}  // namespace
