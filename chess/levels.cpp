#include "chess/levels.h"

bool parseLevel(const std::string& text, LevelSettings& level, std::string& error) {
    for (const LevelSettings& l : levels) {
        if (text == l.name) {
            level = l;
            return true;
        }
    }
    error = "unknown level \"" + text + "\": the levels are " + levelNames();
    return false;
}

std::string levelNames() {
    std::string names;
    for (const LevelSettings& l : levels) names += (names.empty() ? "" : ", ") + std::string(l.name);
    return names;
}

LevelSettings byNodes(const LevelSettings& level) {
    LevelSettings l = level;
    if (l.moveTimeMs > 0) l.nodes = l.moveTimeMs * NODES_PER_MS;
    l.moveTimeMs = 0;
    return l;
}
