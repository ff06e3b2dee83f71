#!/usr/bin/env python3
"""The desktop program's help page (Help > Index) is made from the README: the text
between "<!-- help page begins -->" and "<!-- help page ends -->", in the few forms of
Markdown it uses (## headings, paragraphs, numbered and dashed lists, indented code,
tables, `code` and **bold**).

    helppage.py --write README.md appfolder/Q52_Support_us.htm
    helppage.py --check README.md appfolder/Q52_Support_us.htm [--program vesk-capture]

--check fails when the page is not what --write would make of the README, and, given
the terminal program, when its --help names other options or exit statuses than the
README does.
"""
import argparse
import difflib
import html
import re
import subprocess
import sys

BEGIN = "<!-- help page begins -->"
END = "<!-- help page ends -->"

HEAD = """<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>Trawlex help</title>
<style>
body { font-family: sans-serif; max-width: 50em; margin: 2em auto; padding: 0 1em; color: #222; line-height: 1.45; }
h1 { color: #EA0006; }
h2 { border-bottom: 1px solid #FFA02D; padding-bottom: .2em; margin-top: 2em; }
code, pre { background: #f4f4f4; }
pre { padding: .6em; overflow-x: auto; }
table { border-collapse: collapse; }
td, th { border: 1px solid #ccc; padding: .25em .6em; vertical-align: top; text-align: left; }
</style>
</head>
<body>
<!-- Made from README.md by app/help/helppage.py: edit the README, not this page. -->
<h1>Trawlex help</h1>
<p><img src="bar.gif" alt="" width="506" height="13"></p>
"""
TAIL = "</body>\n</html>\n"


def help_text(readme):
    if readme.count(BEGIN) != 1 or readme.count(END) != 1 or readme.index(BEGIN) > readme.index(END):
        sys.exit("helppage.py: the README needs one %s and, after it, one %s" % (BEGIN, END))
    return readme[readme.index(BEGIN) + len(BEGIN):readme.index(END)]


def inline(text):
    """`code` and **bold**; everything else escaped."""
    parts = text.split("`")
    if len(parts) % 2 == 0:
        sys.exit("helppage.py: an unclosed ` in: " + text)
    out = []
    for i, part in enumerate(parts):
        if i % 2:
            out.append("<code>" + html.escape(part, quote=False) + "</code>")
        else:
            out.append(re.sub(r"\*\*(.+?)\*\*", r"<b>\1</b>", html.escape(part, quote=False)))
    return "".join(out)


def anchor(title):
    return re.sub(r"[^a-z0-9]+", "-", title.lower()).strip("-")


def blocks(lines):
    """Splits the lines into (kind, lines) blocks."""
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
        elif line.startswith("## "):
            yield "heading", [line[3:]]
            i += 1
        elif line.startswith("    "):
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or not lines[i].strip()):
                block.append(lines[i][4:])
                i += 1
            while block and not block[-1].strip():
                block.pop()
            yield "code", block
        elif line.startswith("|"):
            block = []
            while i < len(lines) and lines[i].startswith("|"):
                block.append(lines[i])
                i += 1
            yield "table", block
        elif re.match(r"(\d+\.|-) ", line):
            items = []
            ordered = line[0].isdigit()
            while i < len(lines) and (re.match(r"(\d+\.|-) ", lines[i]) or lines[i].startswith("  ")):
                if re.match(r"(\d+\.|-) ", lines[i]):
                    items.append(lines[i].split(" ", 1)[1])
                else:
                    items[-1] += " " + lines[i].strip()
                i += 1
            yield ("ol" if ordered else "ul"), items
        else:
            block = []
            while i < len(lines) and lines[i].strip() and not re.match(r"(## |    |\||(\d+\.|-) )", lines[i]):
                block.append(lines[i])
                i += 1
            yield "p", block


def cells(row):
    return [cell.strip() for cell in row.strip().strip("|").split("|")]


def page(readme):
    body = []
    contents = []
    for kind, lines in blocks(help_text(readme).split("\n")):
        if kind == "heading":
            title = lines[0]
            contents.append('<a href="#%s">%s</a>' % (anchor(title), inline(title)))
            body.append('<h2 id="%s">%s</h2>' % (anchor(title), inline(title)))
        elif kind == "code":
            body.append("<pre>" + html.escape("\n".join(lines), quote=False) + "</pre>")
        elif kind == "table":
            rows = ["<tr>" + "".join("<th>%s</th>" % inline(c) for c in cells(lines[0])) + "</tr>"]
            rows += ["<tr>" + "".join("<td>%s</td>" % inline(c) for c in cells(row)) + "</tr>" for row in lines[2:]]
            body.append("<table>\n" + "\n".join(rows) + "\n</table>")
        elif kind in ("ol", "ul"):
            body.append("<%s>\n%s\n</%s>" % (kind, "\n".join("<li>%s</li>" % inline(item) for item in lines), kind))
        else:
            body.append("<p>" + inline(" ".join(line.strip() for line in lines)) + "</p>")
    # The contents come after the first paragraph, which says what Trawlex does.
    body.insert(1, "<p>Contents: " + " &middot;\n".join(contents) + "</p>")
    return HEAD + "\n".join(body) + "\n" + TAIL


def terminal_block(readme):
    """The options block and the exit statuses of the README's terminal section."""
    text = help_text(readme)
    section = text[text.index("## Capturing a site in a terminal"):]
    section = section[:section.index("\n## ", 1)]
    options = set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", section[:section.index("It reads")]))
    statuses = [cells(row)[0] for row in section.split("\n") if row.startswith("| ") and cells(row)[0][0].isdigit()]
    return options, statuses


def program_terms(program):
    usage = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
    options = set(re.findall(r"(?<![\w-])(--?[a-z][a-z-]*)", usage[:usage.index("The application folder")]))
    statuses = re.findall(r"(\d+(?: \+ N)?) [a-z]", usage[usage.index("Exit status:"):])
    return options, statuses


def main():
    parser = argparse.ArgumentParser()
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true")
    mode.add_argument("--check", action="store_true")
    parser.add_argument("readme")
    parser.add_argument("page")
    parser.add_argument("--program")
    args = parser.parse_args()
    with open(args.readme, encoding="utf-8") as f:
        readme = f.read()
    made = page(readme)
    if args.write:
        with open(args.page, "w", encoding="utf-8") as f:
            f.write(made)
        return 0
    failed = False
    with open(args.page, encoding="utf-8") as f:
        shipped = f.read()
    if shipped != made:
        sys.stdout.writelines(difflib.unified_diff(shipped.splitlines(True), made.splitlines(True),
                                                   args.page, "made from " + args.readme))
        print("\nThe help page is not the README's text: run\n  app/help/helppage.py --write README.md "
              "appfolder/Q52_Support_us.htm")
        failed = True
    if args.program:
        ours, theirs = terminal_block(readme), program_terms(args.program)
        if ours[0] != theirs[0]:
            print("The README and vesk-capture --help name other options: only in the README %s, only in --help %s"
                  % (sorted(ours[0] - theirs[0]), sorted(theirs[0] - ours[0])))
            failed = True
        if ours[1] != theirs[1]:
            print("The README and vesk-capture --help give other exit statuses: %s against %s" % (ours[1], theirs[1]))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
