"""The served site as files: addresses to files, the pages reachable within a level
limit, and references whose target the server does not have."""

import collections
import os
import posixpath
import re
import urllib.parse

from pageparts import PageParts, is_css_name, is_page_name, read_text, references_of

_SCHEME = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def local_path(value):
    """The path of a relative local reference (before percent-decoding), or None for
    what is not one: empty, "#...", any "scheme:" and "//host" addresses."""
    value = value.strip()
    if not value or value.startswith("#") or value.startswith("//") or _SCHEME.match(value):
        return None
    return re.split(r"[?#]", value, maxsplit=1)[0]


class Site:
    """The folder that nginx serves at http://HOST/."""

    def __init__(self, root, host, start_url):
        self.root = root
        self.host = host.lower()
        self.start_url = start_url
        start = self.served_file(start_url)
        if start is None:
            raise SystemExit(f"the start page {start_url} is not served from {root}")
        self.start_page = start
        self.start_folder = posixpath.dirname("/" + start).rstrip("/") + "/"
        self._parts = {}

    def served_file(self, url):
        """The file (relative to the root) that nginx answers for an absolute address
        of this host, or None. A folder is answered with its index.html, "//" runs are
        merged, dot segments removed, the query and fragment ignored."""
        parts = urllib.parse.urlsplit(url)
        if parts.scheme not in ("http", "https") or parts.netloc.lower() != self.host:
            return None
        path = urllib.parse.unquote(re.sub(r"/{2,}", "/", parts.path or "/"))
        rel = posixpath.normpath(path).lstrip("/")
        if rel in ("", "."):
            rel = ""
        full = os.path.join(self.root, rel)
        if os.path.isdir(full):
            rel = posixpath.join(rel, "index.html") if rel else "index.html"
            full = os.path.join(self.root, rel)
        return rel if os.path.isfile(full) else None

    def url_of(self, rel):
        return f"http://{self.host}/" + urllib.parse.quote(rel)

    def in_start_folder(self, rel):
        return ("/" + rel).startswith(self.start_folder)

    def parts(self, rel):
        if rel not in self._parts:
            self._parts[rel] = PageParts(read_text(os.path.join(self.root, rel)))
        return self._parts[rel]

    def reachable(self, levels):
        """{page: level} of the pages within `levels` levels, in the order a breadth-first
        walk over page links meets them: the start page is level 0, and a limit of n
        levels takes pages down to level n-1 (wget -r -l n-1). Only HTML files inside
        the start page's folder count."""
        found = {self.start_page: 0}
        queue = collections.deque([self.start_page])
        while queue:
            page = queue.popleft()
            level = found[page]
            if level + 1 >= levels:
                continue
            base = self.url_of(page)
            for value in self.parts(page).page_links:
                target = self.served_file(urllib.parse.urljoin(base, value.strip()))
                if target and target not in found and is_page_name(target) and self.in_start_folder(target):
                    found[target] = level + 1
                    queue.append(target)
        return found

    def missing_references(self, pages):
        """{kind: (references checked, [(file, value) whose target the server lacks])}
        over the relative local references of `pages` and of the style sheets they use."""
        result = collections.defaultdict(lambda: [0, []])
        sheets, queue = set(), list(pages)
        while queue:
            rel = queue.pop()
            for kind, value in references_of(os.path.join(self.root, rel)):
                path = local_path(value)
                if path is None:
                    continue
                counts = result[kind]
                counts[0] += 1
                target = self.served_file(urllib.parse.urljoin(self.url_of(rel), path))
                if target is None:
                    counts[1].append((rel, value))
                elif is_css_name(target) and target not in sheets:
                    sheets.add(target)
                    queue.append(target)
        return result
