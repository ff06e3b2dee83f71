"""A tool's copy of the served site: its files, which original each saved page stands
for, its dangling local references and its links that still lead to the server."""

import collections
import os
import posixpath
import re
import urllib.parse

from pageparts import PageParts, css_references, is_css_name, is_page_name, read_text
from servedsite import local_path

# Pages Trawlex writes itself into each site folder.
OWN_PAGES = {"_Erreur.htm"}


class Copy:
    """The files under DEST's folders (report pages at DEST's top are not the copy);
    the site's own folder is DEST/127.0.0.1:PORT (DEST/127.0.0.1 for wget2)."""

    def __init__(self, dest, site):
        self.dest = os.path.realpath(dest)
        self.site = site
        self.files = []
        for folder, _, names in os.walk(self.dest):
            if folder != self.dest:
                self.files += [os.path.relpath(os.path.join(folder, n), self.dest) for n in names]
        self.files.sort()
        host = site.host
        candidates = [host, host.replace(":", "_"), host.split(":")[0]]
        self.folder = next((c for c in candidates if os.path.isdir(os.path.join(self.dest, c))), None)
        self._parts = {}

    def parts(self, rel):
        if rel not in self._parts:
            self._parts[rel] = PageParts(read_text(os.path.join(self.dest, rel)))
        return self._parts[rel]

    def references(self):
        """(file, kind, value) of every reference in the saved pages and style sheets."""
        for rel in self.files:
            if is_css_name(rel):
                refs = css_references(read_text(os.path.join(self.dest, rel)))
            elif is_page_name(rel.split("?")[0]):
                refs = self.parts(rel).references
            else:
                continue
            for kind, value in refs:
                yield rel, kind, value

    def pages(self):
        return [f for f in self.files if is_page_name(f.split("?")[0])]

    def site_pages(self):
        """The saved pages of the site's folder, less the pages Trawlex writes itself."""
        if self.folder is None:
            return []
        prefix = self.folder + "/"
        return [p for p in self.pages() if p.startswith(prefix) and p[len(prefix):] not in OWN_PAGES]

    def originals(self):
        """{saved page: the served page it stands for}, for the saved pages of the site's
        folder whose original is an HTML page. Names are tried first (as saved; without
        a query kept in the name; "Index.htm" for a folder; without an added ".htm" or
        ".html"), then the OLDREF attributes of the other saved pages."""
        prefix = f"{self.folder}/"
        mine = self.site_pages()
        found = {}
        for page in mine:
            original = self._original_by_name(page[len(prefix):])
            if original:
                found[page] = original
        for page in mine:
            for value, oldref in self.parts(page).oldrefs:
                path = local_path(value)
                if path is None:
                    continue
                saved = posixpath.normpath(posixpath.join(posixpath.dirname(page), urllib.parse.unquote(path)))
                if saved in found or not saved.startswith(prefix) or saved[len(prefix):] in OWN_PAGES:
                    continue
                original = self.site.served_file(oldref.strip())
                if original and is_page_name(original) and os.path.isfile(os.path.join(self.dest, saved)):
                    found[saved] = original
        return found

    def _original_by_name(self, name):
        tries = [name, name.split("?")[0]]
        tries += [t[:-len(ext)] for t in tries for ext in (".htm", ".html") if t.endswith(ext)]
        if posixpath.basename(name) == "Index.htm":
            tries.append(posixpath.dirname(name) + "/")
        for t in tries:
            original = self.site.served_file(self.site.url_of(t) if not t.endswith("/") else
                                             self.site.url_of(t[:-1]) + "/")
            if original and is_page_name(original):
                return original
        return None

    def dangling(self):
        """{kind: [references checked, [(file, value) whose target is no file of DEST]]}
        over every saved page and style sheet. A reference is relative and local (no
        scheme, no "//", no "#..."); its target is found after stripping "?"/"#" and
        percent-decoding; "/..." is taken from the file system's root, as a browser does
        with a page opened from disk."""
        result = collections.defaultdict(lambda: [0, []])
        for rel, kind, value in self.references():
            path = local_path(value)
            if path is None:
                continue
            counts = result[kind]
            counts[0] += 1
            path = urllib.parse.unquote(path)
            target = os.path.normpath(path if path.startswith("/") else
                                      os.path.join(self.dest, os.path.dirname(rel), path))
            if not (target.startswith(self.dest + "/") and os.path.isfile(target)):
                counts[1].append((rel, value))
        return result

    def error_page_links(self):
        """{reason code: [(file, address)]} of the links of saved pages to the error page
        (Trawlex's "_Erreur.htm#CODE:ADDRESS"; the OLDREF beside it when the link names no
        address) whose address the server serves inside the start folder: files the copy
        could have held."""
        found = collections.defaultdict(list)
        for rel in self.pages():
            for value, oldref in self.parts(rel).oldrefs:
                path, _, fragment = value.strip().partition("#")
                if posixpath.basename(path) not in OWN_PAGES:
                    continue
                code, _, address = fragment.partition(":")
                if not re.match(r"^https?:", address, re.I):
                    code, address = "", oldref.strip()
                address = urllib.parse.unquote(address)
                served = self.site.served_file(address)
                if served is not None and self.site.in_start_folder(served):
                    found[code or "?"].append((rel, address))
        return found

    def reasons_table(self):
        """[(reason, addresses)] of the table that Trawlex's "_StatLN.htm" opens with."""
        try:
            with open(os.path.join(self.dest, "_StatLN.htm"), encoding="utf-8", errors="replace") as f:
                text = f.read()
        except OSError:
            return []
        return [(reason, int(n)) for reason, n in re.findall(r"<TR><TD>([^<]*)</TD><TD>(\d+)</TD></TR>", text)]

    def network_links(self):
        """[(file, value)] of references that are absolute addresses of the served host:
        reading them needs the server."""
        pattern = re.compile(r"^(https?:)?//" + re.escape(self.site.host) + r"(?=[/?#]|$)", re.I)
        return [(rel, value) for rel, _, value in self.references() if pattern.match(value.strip())]
