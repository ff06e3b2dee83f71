#pragma once
#include <cstddef>
#include <string>

// The script, run in a rendered page, that gives back its document as it now stands, to be
// saved and read off-line: an object {url, html}, or {url, error} when the document is
// longer than nMaxChars characters.
//
// The document (its doctype and root element, from a copy: the page itself is left as it
// is) is made to work from disk without the page's data:
// - its scripts are made inert: a <script> the browser would run (no type, a JavaScript
//   type, module, importmap, speculationrules) gets type="text/plain". Run again from disk,
//   they would build what is already built a second time, or wipe it when the data they
//   fetch is not there. Data blocks (application/json, ld+json...) are left as they are.
// - event handler attributes (onclick...) are kept: with the scripts inert they can only
//   call what the document itself still holds, so a handler that works on its own (a menu
//   that opens) still works, and one that called a page's function fails harmlessly.
// - its text is UTF-8, so its own charset declarations are replaced by <meta charset="utf-8">.
std::string RenderedDocumentScript(size_t nMaxChars);
