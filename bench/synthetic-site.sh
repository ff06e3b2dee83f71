# Sourced by the benchmarks: the synthetic site of capture-vs-peers.sh and the application
# folder vesk-capture runs in to take it.
#
#   serve_synthetic_site WORK PAGES PICTURES   all of it, served by nginx (see below)
#   free_port                                  a port free on 127.0.0.1 and 127.0.0.2
#   synthetic_site WWW PAGES PICTURES HERE OTHER   the site alone, into WWW; HERE and OTHER are
#                                              origins ("http://127.0.0.1:PORT")
#   make_synthetic_app APP WWW DEPTH           an application folder taking DEPTH+1 levels
#   synthetic_depth PAGES                      the depth of the tree of PAGES pages
#   synthetic_page K                           the path of page K below WWW ("/n0/p3.htm")
#
# The site is a tree of PAGES pages, ten links per page, in nested folders: page K > 0
# is pK.htm in the folder of its parent P = (K-1)/10, below it in nP/; page 0 is
# index.htm. Every page has, unless PICTURES is 0, two pictures of its own site and one
# of OTHER ("another server"), then relative, absolute (HERE), root-relative and
# out-of-site links, and some "?" and mailto: links.

source "$(dirname "${BASH_SOURCE[0]}")/nginx.sh"

# Makes the site in WORK/www and its application folder in WORK/app, and serves the site
# with start_nginx (NGINX_HTTP and the rest as there: its logs in WORK/nginx) on
# 127.0.0.1 and 127.0.0.2 at a free port. Sets here1 and other (the two addresses),
# www, depth, app and nginx_pid.
serve_synthetic_site() {
  local work=$1 pages=$2 pictures=$3 port
  port=$(free_port)
  here1="127.0.0.1:$port" other="127.0.0.2:$port"
  www=$work/www
  depth=$(synthetic_depth "$pages")
  synthetic_site "$www" "$pages" "$pictures" "http://$here1" "http://$other"
  app=$work/app
  make_synthetic_app "$app" "$www" "$depth"
  start_nginx "$work" "$www" "$here1" "$other"
}

free_port() {
  local port
  for port in $(shuf -i 20000-60000 -n 50); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && ! (exec 3<>"/dev/tcp/127.0.0.2/$port") 2>/dev/null; then
      echo "$port"; return
    fi
  done
  return 1
}

synthetic_depth() {
  awk -v n="$1" 'BEGIN { d = 0; for (k = n - 1; k > 0; k = int((k - 1) / 10)) d++; print d }'
}

synthetic_page() {
  awk -v k="$1" 'BEGIN {
    if (k == 0) { print "/index.htm"; exit }
    path = "/p" k ".htm"
    for (c = k; c > 0; c = p) { p = int((c - 1) / 10); path = "/n" p path }
    print path
  }'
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

make_synthetic_app() {
  local app=$1 www=$2 depth=$3
  mkdir -p "$app"
  local mime
  for mime in "text/html Page htm" "image/gif Image gif" "image/jpeg Image jpg"; do
    # shellcheck disable=SC2086  # the words of a row
    printf '%-50s%-20s%-10s%-20s' $mime Capture
  done >"$app/_mime.txt"
  printf '%012d%05d%05d%05d%01d' 1000000 "$((depth + 1))" 99999 60 1 >"$app/_param.txt"
  : >"$app/Mots.txt"; : >"$app/Program.txt"
  cp "$www/img/s0.gif" "$app/bar.gif"; cp "$www/img/s0.gif" "$app/bullet.gif"
  echo "<html><body>Not captured</body></html>" >"$app/_Erreur.htm"
}
