/*
 * Builds the document-reading script as a JavaScript expression, with the character limit spliced
 * in as a number literal. It clones the root element and retypes scripts whose type matches the
 * pattern as text/plain. An absent or empty type matches, since the pattern's whole group is
 * optional. It then removes charset declarations, prepends one utf-8 meta to head and puts the
 * serialized doctype in front.
 */
#include "RenderedDocument.h"

std::string RenderedDocumentScript(size_t nMaxChars)
{
    // The limit is compared with the JavaScript string length, counted in UTF-16 code units; a
    // document with no root element yields empty html.
    return R"JS((() => {
  const maxChars = )JS" + std::to_string(nMaxChars) + R"JS(;
  const runs = /^\s*(module|importmap|speculationrules|(text|application)\/(x-)?(java|ecma)script|text\/(javascript1\.[0-5]|jscript|livescript))?\s*(;.*)?$/i;
  const root = document.documentElement;
  if (!root)
    return {url: document.URL, html: ''};
  const copy = root.cloneNode(true);
  for (const script of copy.querySelectorAll('script'))
    if (runs.test(script.getAttribute('type') || ''))
      script.setAttribute('type', 'text/plain');
  for (const meta of copy.querySelectorAll('meta[charset], meta[http-equiv]'))
    if (meta.hasAttribute('charset') || meta.getAttribute('http-equiv').trim().toLowerCase() === 'content-type')
      meta.remove();
  const head = copy.querySelector('head');
  if (head) {
    const charset = document.createElement('meta');
    charset.setAttribute('charset', 'utf-8');
    head.prepend(charset);
  }
  const doctype = document.doctype ? new XMLSerializer().serializeToString(document.doctype) + '\n' : '';
  const html = doctype + copy.outerHTML;
  if (html.length > maxChars)
    return {url: document.URL, error: 'the rendered document is longer than ' + maxChars + ' characters'};
  return {url: document.URL, html};
})())JS";
}
