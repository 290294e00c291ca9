/*
 * Turns what a player types into level settings, and settings back into a rating or a label.
 * parseLevel tries the names first, so "5" is a level, and only then reads a number for
 * levelNearestRating. levelRating joins the two tables by name and gives 0 without an entry, which
 * levelLabel shows as the bare name.
 */
#include "chess/levels.h"

#include <cstdlib>
#include <cstring>

int levelRating(const LevelSettings& level) {
    for (const LevelRating& r : levelRatings)
        if (std::strcmp(r.level, level.name) == 0) return r.rating;
    return 0;
}

const LevelSettings& levelNearestRating(int rating) {
    // Starts at level 1 because classic has no rating to compare. The strict comparison keeps the
    // earlier level on a tie: 1725 gives level 4 (1700), not 5 (1750).
    const LevelSettings* nearest = &levels[1];
    for (const LevelSettings& l : levels)
        if (!l.classic && std::abs(levelRating(l) - rating) < std::abs(levelRating(*nearest) - rating)) nearest = &l;
    return *nearest;
}

std::string levelLabel(const LevelSettings& level) {
    const int rating = levelRating(level);
    if (rating == 0) return level.name;
    const std::string label = std::string("Level ") + level.name + ", ";
    if (rating < RATING_SCALE_FLOOR) return label + "below " + std::to_string(RATING_SCALE_FLOOR);
    return label + "about " + std::to_string(rating);
}

bool parseLevel(const std::string& text, LevelSettings& level, std::string& error) {
    for (const LevelSettings& l : levels) {
        if (text == l.name) {
            level = l;
            return true;
        }
    }
    const bool digits = !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    const int rating = digits ? std::atoi(text.c_str()) : 0;
    if (rating >= LOWEST_RATING && rating <= HIGHEST_RATING) {
        level = levelNearestRating(rating);
        return true;
    }
    error = "unknown level \"" + text + "\": the levels are " + levelNames() + ", or a rating from " +
            std::to_string(LOWEST_RATING) + " to " + std::to_string(HIGHEST_RATING) + " for the nearest level";
    return false;
}

std::string levelNames() {
    std::string names;
    for (const LevelSettings& l : levels) names += (names.empty() ? "" : ", ") + std::string(l.name);
    return names;
}

LevelSettings byNodes(const LevelSettings& level) {
    LevelSettings l = level;
    // A 30 ms clock becomes 60000 nodes; a level without a clock keeps its node limit.
    if (l.moveTimeMs > 0) l.nodes = l.moveTimeMs * NODES_PER_MS;
    l.moveTimeMs = 0;
    return l;
}
