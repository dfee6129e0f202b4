// The text helpers the lookup engines share: the language test, the digests and encodings of
// request bodies, and the conversions of answers into plain text.
#pragma once

#include <string>
#include <string_view>

namespace wf {

// True when the text starts with a character that is not ASCII: the first byte of its GB18030
// form is a lead byte.
bool IsChineseText(std::string_view text);
// The text as UTF-8 up to its first zero byte. Program text already is UTF-8, so this only
// cuts at a zero and replaces invalid sequences.
std::string AnsiToUtf8(std::string_view text);
// MD5 of the bytes as 32 lower-case hexadecimal digits; empty when the digest is unavailable.
std::string Md5Hex(std::string_view bytes);
// Every byte written as "%" and two upper-case hexadecimal digits.
std::string UrlEncode(std::string_view text);
// The text with its string escapes decoded as a script's string literal reads them: each
// "\uXXXX" into its character (a surrogate pair into one character, a lone half into U+FFFD),
// and "\n", "\t", "\"", "\/", "\\" and the like into theirs; everything else, line breaks
// included, is kept.
std::string DecodeJsonEscapes(std::string_view text);
// The rendered text of an HTML document: scripts and styles dropped, entities decoded, white
// space collapsed and line breaks ("\r\n") at block elements. Also written back into html.
std::string HtmlDocumentText(std::string& html);
// The lines of the example section of an example-sentence page: the text between its
// "历史记录" and "推广" markers, empty when either is missing.
std::string ExtractExampleText(std::string_view page);
// The text without blanks (spaces, tabs and ideographic spaces).
std::string withoutBlanks(std::string_view text);

}  // namespace wf
