/*
 * Translates rule sets to names and back through one shared table, so both directions agree on
 * spelling.
 */
#include "chess/rule_set.h"

namespace {

struct RuleSetName {
    RuleSet rules;
    const char* name;
};

constexpr RuleSetName ruleSetNames[] = {{RuleSet::Classic, "classic"}, {RuleSet::Standard, "standard"}};

}  // namespace

const char* ruleSetName(RuleSet rules) {
    for (const RuleSetName& r : ruleSetNames)
        if (r.rules == rules) return r.name;
    return "classic";
}

// The match is exact, so "Classic" fails; on failure rules keeps its value, on success error does.
bool parseRuleSet(const std::string& text, RuleSet& rules, std::string& error) {
    for (const RuleSetName& r : ruleSetNames) {
        if (text == r.name) {
            rules = r.rules;
            return true;
        }
    }
    error = "unknown rules \"" + text + "\": the rules are classic, standard";
    return false;
}
