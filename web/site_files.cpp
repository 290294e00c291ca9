/*
 * Finds the site's folder relative to the running program and reads a fixed list of files from it
 * into a map by name. Lookups then use memory alone. The folder search tests for index.html only;
 * load is the step that insists on every listed file. Pointers given by find last until the next
 * load clears the map.
 */
#include "web/site_files.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#ifndef CHESS_DATA_FROM_BIN
#define CHESS_DATA_FROM_BIN "../share/chess3d"
#endif

namespace {

struct Listed {
    const char* name;
    const char* contentType;
};

// A name here is both the file name inside the folder and the key for find.
const Listed listed[] = {
    {"index.html", "text/html; charset=utf-8"},
    {"game.html", "text/html; charset=utf-8"},
    {"archive.html", "text/html; charset=utf-8"},
    {"style.css", "text/css; charset=utf-8"},
    {"common.js", "text/javascript; charset=utf-8"},
    {"board.js", "text/javascript; charset=utf-8"},
    {"live.js", "text/javascript; charset=utf-8"},
    {"game.js", "text/javascript; charset=utf-8"},
    {"archive.js", "text/javascript; charset=utf-8"},
};

std::string programFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    // readlink writes no terminating NUL, so the string is built from the length it returns.
    const std::string exe(path, size_t(n));
    const size_t slash = exe.rfind('/');
    return slash == std::string::npos ? "." : exe.substr(0, slash);
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace

bool SiteFiles::load(const std::string& folder, std::string& error) {
    // A failed load leaves the files read before the failure in the map, so the result must be
    // checked.
    files_.clear();
    for (const Listed& l : listed) {
        SiteFile f{l.contentType, {}};
        if (!readFile(folder + "/" + l.name, f.body)) {
            error = folder + "/" + l.name + ": cannot read this page of the web site";
            return false;
        }
        files_[l.name] = std::move(f);
    }
    return true;
}

const SiteFile* SiteFiles::find(const std::string& name) const {
    auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

std::string findSiteFolder() {
    const std::string bin = programFolder();
    // The folder beside the program is tried first and wins when both exist.
    for (const std::string& folder : {bin + "/web", bin + "/" + CHESS_DATA_FROM_BIN + "/web"})
        if (access((folder + "/index.html").c_str(), R_OK) == 0) return folder;
    return "";
}
