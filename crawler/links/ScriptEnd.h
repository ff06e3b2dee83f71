#pragma once
#include <string_view>

// Where the content of a script that begins at `from` ends: the "<" of its "</script"
// end tag, or npos when none stands before limit. As an HTML tokenizer reads scripts,
// a "</script>" inside "<!-- <script> ... -->" (old pages write scripts that way) does
// not end it:
//     <script><!-- document.write("<script src=a.js></script>"); --></script>
std::size_t ScriptEndAt(std::string_view page, std::size_t from, std::size_t limit);
