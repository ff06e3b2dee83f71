"""Screenshots of N pages of the served site with headless Chromium: the original from
nginx, and the vesk-capture and wget -E copies opened from disk; prints the share of
pixels of each copy that differ from the original.

Run by pixels.sh inside serve.sh's namespace: python3 pixels.py N"""

import os
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

try:
    from PIL import Image, ImageChops
except ImportError:
    raise SystemExit("python3-pil is missing: apt-get install python3-pil")

from copies import Copy
from runs import Run, commands, served_site, take_interrupts, warm_up, work_folder

WIDTH, HEIGHT = 1280, 2000
TOOLS = tuple(os.environ.get("TOOLS", "vesk-capture wget").split())


def main():
    take_interrupts()
    count = int(sys.argv[1])
    levels = int(os.environ.get("LEVELS", "3"))
    minutes = int(os.environ.get("MINUTES", "10"))
    chromium = shutil.which("chromium")
    if not chromium:
        raise SystemExit("chromium is missing: apt-get install chromium")
    with work_folder(f"pixels-{os.environ['SITE_NAME']}") as work:
        compare(served_site(), chromium, count, levels, minutes, work)


def chosen_pages(site, count, levels):
    """The start page and count-1 others spread evenly over the rest of the pages within
    the level limit, in the order a breadth-first walk meets them; then the pages that
    PAGES names (paths below the served folder, separated by spaces)."""
    pages = list(site.reachable(levels))
    rest = pages[1:]
    picked = [rest[(i * len(rest)) // (count - 1)] for i in range(count - 1)] if count > 1 and rest else []
    named = os.environ.get("PAGES", "").split()
    for page in named:
        if site.served_file(site.url_of(page)) != page:
            raise SystemExit(f"PAGES: {page} is no page of {site.root}")
    return list(dict.fromkeys([pages[0]] + picked + named))


def compare(site, chromium, count, levels, minutes, work):
    warm_up(site.root)
    pages = chosen_pages(site, count, levels)
    copies = {}
    for tool, (argv, cwd, dest) in commands(TOOLS, levels, minutes, site.start_url, work).items():
        print(f"running {tool} ...", file=sys.stderr, flush=True)
        Run(tool, argv, cwd, dest, minutes * 60 + 60, os.environ["SITE_ACCESS_LOG"], work)
        copies[tool] = saved_pages(Copy(dest, site))

    shots = os.path.join(work, "shots")
    os.makedirs(shots)
    browser = browser_command(chromium, site, pages, work)
    print(f"\n== {os.environ['SITE_NAME']}: share of pixels that differ from the original, "
          f"{WIDTH}x{HEIGHT}, copies of {levels} levels")
    width = max(len(p) for p in pages)
    print("  ".join(["page".ljust(width)] + [t.rjust(14) for t in TOOLS]))
    shares = {t: [] for t in TOOLS}
    for n, page in enumerate(pages):
        original = screenshot(browser, site.url_of(page), os.path.join(shots, f"{n:02d}-original.png"))
        cells = []
        for tool in TOOLS:
            saved = copies[tool].get(page)
            if saved is None:
                cells.append("not saved")
                continue
            url = "file://" + urllib.parse.quote(saved)
            shot = screenshot(browser, url, os.path.join(shots, f"{n:02d}-{tool}.png"))
            share = differing_share(original, shot)
            shares[tool].append(share)
            cells.append(f"{share:.2%}" + (" blank" if is_blank(shot) else ""))
        print("  ".join([page.ljust(width)] + [c.rjust(14) for c in cells])
              + ("   (original blank)" if is_blank(original) else ""))
    print("  ".join(["mean of the saved".ljust(width)]
                    + [(f"{sum(s) / len(s):.2%}" if s else "-").rjust(14) for s in shares.values()]))
    if os.environ.get("DOCSITES_KEEP"):
        print(f"   screenshots: {shots}")


def saved_pages(copy):
    """{original page: absolute path of the saved file standing for it}; a file saved
    under the original's own name wins over others (such as "Index.htm")."""
    found = {}
    for saved, original in sorted(copy.originals().items()):
        if original not in found or saved.endswith("/" + original):
            found[original] = os.path.join(copy.dest, saved)
    return found


def browser_command(chromium, site, pages, work):
    """Chromium as it runs for every screenshot, so that what a copy shows comes from
    the copy, not from this machine:
    - the packages' web fonts that Debian also installs as system fonts (Font Awesome)
      are hidden from fontconfig;
    - files that the original pages name by file:///usr/share/... (Debian's packaging
      of mkdocs-doc does for highlight.js) read as empty: a page from the server may not
      load them, a page opened from disk would."""
    config = os.path.join(work, "fonts.conf")
    with open(config, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
                '  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>\n'
                '  <selectfont><rejectfont><glob>*/font-awesome/*</glob></rejectfont></selectfont>\n'
                '</fontconfig>\n')
    os.environ["FONTCONFIG_FILE"] = config
    hidden = sorted({urllib.parse.unquote(urllib.parse.urlsplit(value.strip()).path)
                     for page in pages for _, value in site.parts(page).references
                     if value.strip().lower().startswith("file:")})
    hidden = [path for path in hidden if os.path.isfile(path)]
    if not hidden:
        return [chromium]
    mounts = 'n=$1; shift; while [ "$n" -gt 0 ]; do mount --bind /dev/null "$1" || exit 1; shift; n=$((n-1)); done; exec "$@"'
    return ["unshare", "-m", "sh", "-c", mounts, "sh", str(len(hidden)), *hidden, chromium]


def screenshot(browser, url, png):
    profile = tempfile.mkdtemp(prefix="trawlex-chromium.")
    try:
        subprocess.run([*browser, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                        "--no-first-run", "--disable-background-networking", "--disable-component-update",
                        "--disable-sync", "--hide-scrollbars", "--force-device-scale-factor=1",
                        "--virtual-time-budget=5000", f"--user-data-dir={profile}", f"--screenshot={png}",
                        f"--window-size={WIDTH},{HEIGHT}", url],
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120, check=False)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    if not os.path.isfile(png):
        raise SystemExit(f"chromium made no screenshot of {url}")
    return png


def differing_share(first, second):
    """The share of pixels whose colour differs in any channel; a part of one picture
    that the other does not cover counts as differing."""
    a, b = Image.open(first).convert("RGB"), Image.open(second).convert("RGB")
    size = (max(a.width, b.width), max(a.height, b.height))
    a, b = _padded(a, size, (255, 0, 255)), _padded(b, size, (0, 255, 0))
    channels = ImageChops.difference(a, b).split()
    marks = [c.point(lambda v: 255 if v else 0) for c in channels]
    differing = ImageChops.lighter(ImageChops.lighter(marks[0], marks[1]), marks[2])
    return differing.histogram()[255] / (size[0] * size[1])


def _padded(image, size, colour):
    if image.size == size:
        return image
    canvas = Image.new("RGB", size, colour)
    canvas.paste(image, (0, 0))
    return canvas


def is_blank(png):
    return all(low == high for low, high in Image.open(png).convert("RGB").getextrema())


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(130)
