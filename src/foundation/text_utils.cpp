/*
 * Holds plain string helpers: replacing, splitting, cutting between markers, turning a byte text
 * into NFC-normalised UTF-8 whatever its byte-order mark, and picking existing file paths out of
 * free text. ToUTF8 looks at the leading bytes, decodes UTF-16 through Utf16ToUtf8 when needed,
 * and always ends in NormalizeNfc, which answers with an empty string on any ICU failure.
 * GetFilePathsFromText asks the file system about each candidate, so its result depends on what
 * exists when it runs.
 */
#include "foundation/text_utils.h"

#include <unicode/normalizer2.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ZADRIX
{

std::string StringReplace(std::string text, const std::string& from, const std::string& to)
{
    if (from.empty()) return text;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos)
    {
        // A match starting on a UTF-8 continuation byte lies inside a multibyte character; it is
        // skipped one byte at a time so no character is split.
        if ((static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80)
        {
            ++pos;
            continue;
        }
        text.replace(pos, from.size(), to);
        // Moving past the inserted text keeps a replacement that contains from from being replaced
        // again: "a" to "aa" on "aa" gives "aaaa" and ends.
        pos += to.size();
    }
    return text;
}

bool StringContains(const std::string& text, const std::string& part, int32_t start)
{
    // Only the first occurrence is compared with start: for "abab", part "ab" and start 1, found
    // is 0 and the answer is false.
    const size_t found = text.find(part);
    return found != std::string::npos && static_cast<int64_t>(found) >= start;
}

std::vector<std::string> SeperateString(const std::string& text, const std::string& delimiter)
{
    std::vector<std::string> pieces;
    // A text without the delimiter gives no pieces at all, not the whole text as one piece.
    if (delimiter.empty() || text.find(delimiter) == std::string::npos) return pieces;
    size_t begin = 0;
    while (true)
    {
        const size_t at = text.find(delimiter, begin);
        const size_t stop = at == std::string::npos ? text.size() : at;
        // Empty pieces are dropped: "a,,b," split on "," gives "a" and "b".
        if (stop > begin) pieces.emplace_back(text, begin, stop - begin);
        if (at == std::string::npos) break;
        begin = at + delimiter.size();
    }
    return pieces;
}

std::string GetStringBetween(const std::string& text, const std::string& startMarker,
                             const std::string& endMarker)
{
    const size_t s = text.find(startMarker);
    // Only the first startMarker counts; the end is searched from just after it.
    if (s == std::string::npos || endMarker.empty()) return {};
    const size_t from = s + startMarker.size();
    const size_t e = text.find(endMarker, from);
    if (e == std::string::npos) return {};
    return text.substr(from, e - from);
}

namespace
{
void AppendCodePoint(std::string& out, uint32_t cp)
{
    // Encodes by range into one to four bytes; e.g. U+00E9 becomes C3 A9.
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Lone surrogates are written as if they were code points; the normaliser
// turns their bytes into U+FFFD afterwards.
std::string Utf16ToUtf8(const std::string& bytes, size_t from, bool bigEndian)
{
    std::string out;
    out.reserve(bytes.size() - from);
    auto unitAt = [&](size_t i) -> uint32_t
    {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (uint32_t{a} << 8 | b) : (uint32_t{b} << 8 | a);
    };
    size_t i = from;
    // An odd byte left at the end is ignored.
    while (i + 1 < bytes.size())
    {
        const uint32_t unit = unitAt(i);
        i += 2;
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives (0x3D
        // << 10) + 0x200 + 0x10000 = 0x1F600.
        if ((unit & 0xFC00) == 0xD800 && i + 1 < bytes.size())
        {
            const uint32_t low = unitAt(i);
            if ((low & 0xFC00) == 0xDC00)
            {
                i += 2;
                AppendCodePoint(out, ((unit & 0x3FF) << 10) + (low & 0x3FF) + 0x10000);
                continue;
            }
        }
        AppendCodePoint(out, unit);
    }
    return out;
}

bool IsAscii(const std::string& s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string NormalizeNfc(const std::string& utf8)
{
    // Pure ASCII skips ICU entirely.
    if (IsAscii(utf8)) return utf8; // already valid and in NFC
    // ICU measures in 32-bit units; a text this large is not a text we read.
    if (utf8.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4)) return {};

    UErrorCode status = U_ZERO_ERROR;
    const int32_t inLength = static_cast<int32_t>(utf8.size());
    // Ill-formed sequences are replaced (maximal subparts) while widening to UTF-16.
    std::u16string wide(static_cast<size_t>(inLength) + 1, u'\0');
    int32_t wideLength = 0;
    u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wideLength, utf8.data(), inLength,
                         0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) return {};
    wide.resize(static_cast<size_t>(wideLength));

    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) return {};
    std::u16string normal;
    // If the whole text passes the quick check it is already NFC and is taken as it stands.
    const int32_t spanEnd = unorm2_spanQuickCheckYes(nfc, wide.data(), wideLength, &status);
    if (U_FAILURE(status)) return {};
    if (spanEnd == wideLength)
        normal = std::move(wide);
    else
    {
        // The first call only measures: with no buffer ICU reports a buffer overflow and the
        // needed length, so that status is reset before the real call.
        int32_t need = unorm2_normalize(nfc, wide.data(), wideLength, nullptr, 0, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
        status = U_ZERO_ERROR;
        normal.resize(static_cast<size_t>(need));
        unorm2_normalize(nfc, wide.data(), wideLength, normal.data(), need, &status);
        if (U_FAILURE(status)) return {};
    }

    int32_t outLength = 0;
    // The same measure-then-fill pattern for the UTF-8 length.
    u_strToUTF8(nullptr, 0, &outLength, normal.data(), static_cast<int32_t>(normal.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    status = U_ZERO_ERROR;
    std::string out(static_cast<size_t>(outLength), '\0');
    u_strToUTF8(out.data(), outLength, &outLength, normal.data(), static_cast<int32_t>(normal.size()),
                &status);
    // The buffer is sized exactly, leaving no room for a terminator, so ICU's not-terminated
    // warning is accepted.
    if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
    return out;
}
} // namespace

std::string ToUTF8(const std::string& text)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // An EF BB BF mark is dropped when text follows it.
    if (text.size() >= 3 && byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return text.size() >= 4 ? NormalizeNfc(text.substr(3)) : NormalizeNfc(text);
    if (text.size() >= 2 && ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF)))
    {
        // FF FE means little-endian UTF-16, FE FF big-endian; the mark itself is skipped.
        const bool bigEndian = byte(0) == 0xFE;
        return NormalizeNfc(Utf16ToUtf8(text, text.size() > 2 ? 2 : 0, bigEndian));
    }
    return NormalizeNfc(text);
}

std::vector<std::filesystem::path> GetFilePathsFromText(const std::string& text)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> paths;
    const auto startsAfter = [](char c)
    { return c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '>'; };
    const auto ends = [](char c)
    {
        return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '*' || c == '<' ||
               c == '>' || c == '?' || c == '|';
    };
    size_t i = 0;
    while (i < text.size())
    {
        // A candidate starts at a "/" that opens the text or follows whitespace or ">", as right
        // after an element's opening tag.
        if (text[i] != '/' || (i > 0 && !startsAfter(text[i - 1])))
        {
            ++i;
            continue;
        }
        size_t j = i;
        // Spaces may stand inside a path; only trailing spaces are trimmed below.
        while (j < text.size() && !ends(text[j]))
            ++j;
        while (j > i && text[j - 1] == ' ')
            --j;
        const fs::path p(text.substr(i, j - i));
        std::error_code ec;
        const fs::file_status st = fs::status(p, ec);
        // A missing entry or a non-directory along the way just means no path here; any other
        // file-system error is thrown.
        if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
            throw fs::filesystem_error("GetFilePathsFromText", p, ec);
        if (fs::exists(st)) paths.push_back(p);
        i = std::max(j, i + 1);
    }
    return paths;
}

} // namespace ZADRIX
