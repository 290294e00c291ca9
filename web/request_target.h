#pragma once
// The path and query of a request target ("/archive?player=ann&page=2"),
// decoded. Beast parses the request; this only splits its target. Anything
// odd (no leading '/', a bad %-escape, a NUL, a very long target) makes the
// target bad, and the site answers 400.
#include <map>
#include <string>

struct RequestTarget {
    std::string path;                           // decoded, without the query
    std::map<std::string, std::string> query;  // decoded; the last of repeated names wins
};

// False when the target is not one the site can take.
bool parseTarget(const std::string& target, RequestTarget& out);

// A whole number from 1 to max written in plain digits ("7"), or -1.
long positiveNumber(const std::string& text, long max);
