// file:// URIs and text/uri-list, the form in which file paths cross the
// clipboard and drag and drop.
#pragma once

#include <string>

namespace ZADRIX
{

// "file://" URI of an absolute path, bytes outside the unreserved set and "/"
// percent-encoded; empty for a path that is not absolute.
std::string FilePathToUri(const std::string& absolutePath);

// The path of a file:// URI (empty host or "localhost"), percent-decoded; empty
// for any other URI or a malformed one.
std::string UriToFilePath(const std::string& uri);

// The path of the first file:// URI of a text/uri-list (comment lines skipped),
// or empty.
std::string FirstFilePathOfUriList(const std::string& uriList);

} // namespace ZADRIX
