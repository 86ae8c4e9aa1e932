#include "framework/platform/file_uri.h"

namespace ZADRIX
{

namespace
{
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a non-hex digit, which makes the decoder reject the URI.
    return -1;
}
} // namespace

std::string FilePathToUri(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath.front() != '/') return {};
    static const char* const kHex = "0123456789ABCDEF";
    std::string uri = "file://";
    // Read as unsigned char so that c >> 4 stays within 0..15 for bytes of 0x80 and above; a space
    // becomes "%20", byte 0xC3 becomes "%C3".
    for (unsigned char c : absolutePath)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain)
            uri += static_cast<char>(c);
        else
        {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri;
}

std::string UriToFilePath(const std::string& uri)
{
    const std::string scheme = "file://";
    // At least one character must follow the scheme.
    if (uri.size() <= scheme.size()) return {};
    for (size_t i = 0; i < scheme.size(); ++i)
    {
        const char c = uri[i];
        if (((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c) != scheme[i]) return {};
    }
    size_t at = scheme.size();
    const size_t slash = uri.find('/', at);
    if (slash == std::string::npos) return {};
    const std::string host = uri.substr(at, slash - at);
    if (!host.empty() && host != "localhost") return {};
    std::string path;
    for (size_t i = slash; i < uri.size(); ++i)
    {
        const char c = uri[i];
        if (c == '%')
        {
            // A '%' needs two more characters after it.
            if (i + 2 >= uri.size()) return {};
            const int hi = HexValue(uri[i + 1]);
            const int lo = HexValue(uri[i + 2]);
            // "%00" is refused, so a decoded path never holds a NUL byte.
            if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return {};
            path += static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        else if (c == '?' || c == '#')
            break;
        else
            path += c;
    }
    return path;
}

std::string FirstFilePathOfUriList(const std::string& uriList)
{
    size_t begin = 0;
    while (begin < uriList.size())
    {
        size_t end = uriList.find('\n', begin);
        if (end == std::string::npos) end = uriList.size();
        std::string line = uriList.substr(begin, end - begin);
        // Accepts CRLF line ends as well as LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() != '#')
        {
            const std::string path = UriToFilePath(line);
            // A line that is not a usable file URI is passed over, not treated as the end.
            if (!path.empty()) return path;
        }
        begin = end + 1;
    }
    return {};
}

} // namespace ZADRIX
