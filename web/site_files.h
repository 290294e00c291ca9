#pragma once
// The pages, scripts and style sheet of the web site, read once at start-up
// into memory: a request can only ever get one of the files listed in
// site_files.cpp, never a path of its own making.
#include <map>
#include <string>

struct SiteFile {
    std::string contentType;
    std::string body;
};

class SiteFiles {
public:
    // Reads every listed file from `folder`; false with a message naming the
    // first one missing.
    bool load(const std::string& folder, std::string& error);
    // The file by its name ("game.html"), or null.
    const SiteFile* find(const std::string& name) const;

private:
    std::map<std::string, SiteFile> files_;
};

// The folder of the site next to the program (the build's run folder) or
// where an install puts it; empty when neither has it.
std::string findSiteFolder();
