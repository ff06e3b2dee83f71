"""What the harness reads in a page or a style sheet: its references by kind, the links
that lead to other pages, and its visible text. Standard library only."""

import html.parser
import re

# Kinds of reference, in the order the tables print them.
KINDS = ("a href", "link", "script", "img", "srcset", "CSS url()", "@import",
         "object/embed/iframe", "other")

# (tag, attribute) -> kind; "*" matches any tag.
ATTRIBUTE_KINDS = {
    ("a", "href"): "a href",
    ("area", "href"): "a href",
    ("link", "href"): "link",
    ("script", "src"): "script",
    ("img", "src"): "img",
    ("input", "src"): "img",
    ("object", "data"): "object/embed/iframe",
    ("embed", "src"): "object/embed/iframe",
    ("iframe", "src"): "object/embed/iframe",
    ("frame", "src"): "object/embed/iframe",
    ("source", "src"): "other",
    ("video", "src"): "other",
    ("video", "poster"): "other",
    ("audio", "src"): "other",
    ("track", "src"): "other",
    ("image", "href"): "other",
    ("image", "xlink:href"): "other",
    ("*", "background"): "other",
}

# Links that lead to another page, for the walk over the site.
PAGE_LINKS = {("a", "href"), ("area", "href"), ("link", "href"), ("frame", "src"), ("iframe", "src")}

_CSS_COMMENT = re.compile(r"/\*.*?\*/", re.S)
_CSS_IMPORT = re.compile(r"""@import\s+(?:url\(\s*(["']?)(.*?)\1\s*\)|(["'])(.*?)\3)""", re.I | re.S)
_CSS_URL = re.compile(r"""url\(\s*(["']?)(.*?)\1\s*\)""", re.I | re.S)
_REFRESH_URL = re.compile(r"""^\s*\d*[.\d]*\s*[;,]?\s*url\s*=\s*["']?([^"']*)""", re.I)
_SPACE = re.compile(r"\s+")


def css_references(css):
    """[(kind, value)] of a style sheet's text: "@import" and "CSS url()"."""
    css = _CSS_COMMENT.sub(" ", css)
    found, imported = [], []
    for m in _CSS_IMPORT.finditer(css):
        found.append(("@import", m.group(2) if m.group(2) is not None else m.group(4)))
        imported.append(m.span())
    for m in _CSS_URL.finditer(css):
        if not any(a <= m.start() < b for a, b in imported):
            found.append(("CSS url()", m.group(2)))
    return found


def srcset_candidates(value):
    """The URLs of a srcset value, as the HTML standard splits it: a URL runs to white
    space, trailing commas end the candidate, descriptors run to the next comma outside
    parentheses."""
    urls, i, n = [], 0, len(value)
    while i < n:
        while i < n and (value[i].isspace() or value[i] == ","):
            i += 1
        start = i
        while i < n and not value[i].isspace():
            i += 1
        url = value[start:i]
        if url.endswith(","):
            url = url.rstrip(",")
        else:
            depth = 0
            while i < n and (depth or value[i] != ","):
                depth += {"(": 1, ")": -1}.get(value[i], 0)
                i += 1
        if url:
            urls.append(url)
    return urls


class PageParts(html.parser.HTMLParser):
    """Reads one HTML page: references [(kind, value)], page links [value] and the
    visible text (text outside tags, scripts and styles; character references decoded,
    white space runs made one space)."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.references = []
        self.page_links = []
        self.oldrefs = []  # (value, OLDREF) of each rewritten link
        self._text = []
        self._raw = None  # "script" or "style" while inside one
        self.feed(text)
        self.close()
        self.text = _SPACE.sub(" ", "".join(self._text)).strip()

    def handle_starttag(self, tag, attrs):
        oldref = dict(attrs).get("oldref")
        for name, value in attrs:
            if value is None:
                continue
            kind = ATTRIBUTE_KINDS.get((tag, name)) or ATTRIBUTE_KINDS.get(("*", name))
            if kind:
                self.references.append((kind, value))
                if (tag, name) in PAGE_LINKS:
                    self.page_links.append(value)
                if oldref:
                    self.oldrefs.append((value, oldref))
                    oldref = None
            elif name == "srcset":
                self.references += [("srcset", url) for url in srcset_candidates(value)]
            elif name == "style":
                self.references += css_references(value)
        if tag == "meta" and (dict(attrs).get("http-equiv") or "").lower() == "refresh":
            m = _REFRESH_URL.match(dict(attrs).get("content") or "")
            if m and m.group(1):
                self.references.append(("other", m.group(1)))
                self.page_links.append(m.group(1))
        if tag in ("script", "style"):
            self._raw = tag

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag in ("script", "style"):
            self._raw = None

    def handle_endtag(self, tag):
        if tag == self._raw:
            self._raw = None

    def handle_data(self, data):
        if self._raw == "style":
            self.references += css_references(data)
        elif self._raw is None:
            self._text.append(data)


def read_text(path):
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


def is_page_name(path):
    return path.lower().endswith((".html", ".htm", ".shtml", ".xhtml"))


def is_css_name(path):
    # wget keeps a query in the name: "pydoctheme.css?2022.1"
    return path.split("?")[0].lower().endswith(".css")


def references_of(path):
    """[(kind, value)] of a saved page or style sheet."""
    text = read_text(path)
    return css_references(text) if is_css_name(path) else PageParts(text).references
