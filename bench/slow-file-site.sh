# Sourced by the benchmarks: a site whose start page names one large picture first.
#
#   slow_file_site WWW [MB]     writes the site into WWW (MB: the picture, default 8)
#
# index.html shows big.jpg, then links 100 pages at level 1 (l1/pK.html); each of
# those links 10 pages at level 2 (l2/pK-J.html): 1,101 pages and one picture, so a
# crawler that waits for the picture before it asks the next level shows it.
slow_file_site() {
  local www=$1 mb=${2:-8}
  mkdir -p "$www/l1" "$www/l2"
  { printf '\xff\xd8\xff\xe0'; head -c $((mb * 1024 * 1024 - 4)) /dev/urandom; } >"$www/big.jpg"
  awk -v www="$www" '
  function page(path, title, links) {
    printf "<html><head><title>%s</title></head><body>\n<h1>%s</h1>\n%s%s</body></html>\n", title, title, links, filler > path
    close(path)
  }
  BEGIN {
    text = "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>\n"
    filler = text text text text text text text text text text text text
    links = "<img src=\"big.jpg\" alt=\"big\">\n"
    for (k = 0; k < 100; k++) {
      links = links sprintf("<a href=\"l1/p%d.html\">Page %d</a>\n", k, k)
      below = "<a href=\"../index.html\">Home</a>\n"
      for (j = 0; j < 10; j++) {
        below = below sprintf("<a href=\"../l2/p%d-%d.html\">Page %d-%d</a>\n", k, j, k, j)
        page(www "/l2/p" k "-" j ".html", "Page " k "-" j, "<a href=\"../index.html\">Home</a>\n")
      }
      page(www "/l1/p" k ".html", "Page " k, below)
    }
    page(www "/index.html", "Start", links)
  }'
}
