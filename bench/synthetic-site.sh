# Sourced by the benchmarks: the synthetic site, a tree of pages ten links wide.
#
#   synthetic_site WWW PAGES PICTURES HERE OTHER     writes the site into WWW
#   synthetic_depth PAGES                            prints the depth of its tree
#
# Every page has (with PICTURES=1) two pictures of its own server and one of OTHER,
# and relative, absolute, root-relative and out-of-site links, some "?" and mailto:
# links. HERE and OTHER are the servers' origins (http://127.0.0.1:PORT); OTHER stands
# for another server. PICTURES=0 leaves out the pictures.
synthetic_depth() {
  awk -v n="$1" 'BEGIN { d = 0; for (k = n - 1; k > 0; k = int((k - 1) / 10)) d++; print d }'
}

synthetic_site() {
  local www=$1 pages=$2 pictures=$3 here1=$4 other=$5
  mkdir -p "$www/img" "$www/far"
  awk -v n="$pages" -v pictures="$pictures" -v www="$www" -v here="$here1" -v other="$other" '
  function picture(path) { printf "GIF89a%s", blob > path; close(path) }
  BEGIN {
    blob = sprintf("%1500s", ""); gsub(/ /, "x", blob)
    text = "<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p>\n"
    filler = text text text text text text text text
    for (j = 0; j < 50; j++) picture(www "/img/s" j ".gif")
    for (j = 0; j < 20; j++) picture(www "/far/f" j ".gif")
    dir[0] = ""; file[0] = "index.htm"
    for (k = 1; k < n; k++) {
      p = int((k - 1) / 10)
      dir[k] = dir[p] "/n" p
      file[k] = "p" k ".htm"
    }
    for (k = 0; k < n; k++) {
      p = int((k - 1) / 10)
      folder = www dir[k]
      if (!(folder in made)) { system("mkdir -p \"" folder "\""); made[folder] = 1 }
      own = "p" k (k % 2 ? ".jpg" : ".gif")
      if (pictures) picture(folder "/" own)
      out = folder "/" file[k]
      printf "<html><head><title>Page %d</title></head><body>\n<h1>Page %d</h1>\n", k, k > out
      if (pictures) {
        printf "<img src=\"%s\" alt=\"own\">\n<img src=\"/img/s%d.gif\">\n", own, k % 50 > out
        printf "<img src=\"%s/far/f%d.gif\">\n", other, k % 20 > out
      }
      for (c = 10 * k + 1; c <= 10 * k + 10 && c < n; c++)
        printf "<a href=\"n%d/%s\">Page %d</a>\n", k, file[c], c > out
      if (k > 0) printf "<a href=\"%s%s/%s\">Up</a>\n", here, dir[p], file[p] > out
      printf "<a href=\"/index.htm\">Home</a>\n<a href=\"%s/elsewhere/x%d.htm\">Elsewhere</a>\n", other, k > out
      if (k % 10 == 0) printf "<a href=\"%s?view=print\">Print</a>\n", file[k] > out
      if (k % 7 == 0) printf "<a href=\"mailto:user%d@example.invalid\">Write</a>\n", k > out
      printf "%s</body></html>\n", filler > out
      close(out)
    }
  }'
}
