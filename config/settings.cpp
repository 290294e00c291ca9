#include "config/settings.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int READ_SIZE = 1023;  // one read takes at most 1022 characters and the terminator

// A key with a text value, with a switch (flag set) whose value is "on" or
// "off", or with the computer player's level (level set).
struct SettingKey {
    const char* key;
    char* value;
    int size;
    bool* flag;
    LevelSettings* level = nullptr;
    int* percent = nullptr;  // a whole number 0-100
    bool wholeLine = false;  // the value is the rest of the line, not one word
};

// The keys in the order they are tested: the first key a line begins with wins.
std::vector<SettingKey> keyTable(Settings& settings) {
    return {
        {"modelDir", settings.modelDir, Settings::PATH_SIZE, nullptr},
        {"fontFile", settings.fontFile, Settings::PATH_SIZE, nullptr},
        {"name", settings.userName, Settings::NAME_SIZE, nullptr},
        {"fpDir", settings.fpDir, Settings::PATH_SIZE, nullptr},
        {"drawRules", nullptr, 0, &settings.automaticDraws},
        {"shadows", nullptr, 0, &settings.drawShadows},
        {"perPixelLighting", nullptr, 0, &settings.perPixelLighting},
        {"level", nullptr, 0, nullptr, &settings.level},
        {"volume", nullptr, 0, nullptr, nullptr, &settings.volume},
        {"rules", settings.rules, Settings::WORD_SIZE, nullptr},
        {"time", settings.time, Settings::WORD_SIZE, nullptr},
        {"coordinates", nullptr, 0, &settings.drawCoordinates},
        {"theme", settings.theme, Settings::WORD_SIZE, nullptr},
        // Before "engine", which also begins its lines.
        {"engineOptions", settings.engineOptions, Settings::PATH_SIZE, nullptr, nullptr, nullptr, true},
        {"engine", settings.engine, Settings::PATH_SIZE, nullptr, nullptr, nullptr, true},
    };
}

// The key a line sets, or null.
const SettingKey* keyOfLine(const std::vector<SettingKey>& keys, const char* line) {
    for (const SettingKey& k : keys)
        if (std::strncmp(line, k.key, std::strlen(k.key)) == 0) return &k;
    return nullptr;
}

// The line that gives a key its value. A value is read as one word with one
// pair of quotes stripped, so an empty value or one in quotes of its own is
// written in quotes to read back the same.
std::string keyLine(const SettingKey& k) {
    if (k.flag) return std::string(k.key) + (*k.flag ? " on\n" : " off\n");
    if (k.level) return std::string(k.key) + " " + k.level->name + "\n";
    if (k.percent) return std::string(k.key) + " " + std::to_string(*k.percent) + "\n";
    const size_t len = std::strlen(k.value);
    const bool quote = len == 0 || (len >= 2 && k.value[0] == '"' && k.value[len - 1] == '"');
    return std::string(k.key) + " " + (quote ? "\"" + std::string(k.value) + "\"" : std::string(k.value)) + "\n";
}

// Copies the first whitespace-delimited word of `text` into `dest`, cut to fit.
// Returns false when there is no word.
bool copyFirstWord(const char* text, char* dest, int size) {
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    if (!*text) return false;
    int n = 0;
    while (text[n] && !std::isspace(static_cast<unsigned char>(text[n]))) ++n;
    if (n > size - 1) n = size - 1;
    std::memcpy(dest, text, size_t(n));
    dest[n] = '\0';
    return true;
}

// Copies the rest of the line, without the blanks around it, cut to fit.
void copyRestOfLine(const char* text, char* dest, int size) {
    while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
    int n = int(std::strlen(text));
    while (n > 0 && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
    if (n > size - 1) n = size - 1;
    std::memcpy(dest, text, size_t(n));
    dest[n] = '\0';
}

// Room for "on" and "off", and for enough of another word to show it in
// the line that refuses it.
constexpr int SWITCH_WORD_SIZE = 16;

void readSwitch(const char* key, const char* text, bool& flag) {
    char word[SWITCH_WORD_SIZE];
    if (!copyFirstWord(text, word, SWITCH_WORD_SIZE)) return;
    removeQuotes(word);
    if (std::strcmp(word, "on") == 0) {
        flag = true;
    } else if (std::strcmp(word, "off") == 0) {
        flag = false;
    } else {
        std::printf("%s is on or off, not %s\n", key, word);
    }
}

// Room for every level's name, and for enough of another word to show it.
constexpr int LEVEL_WORD_SIZE = 32;

void readLevel(const char* text, LevelSettings& level) {
    char word[LEVEL_WORD_SIZE];
    if (!copyFirstWord(text, word, LEVEL_WORD_SIZE)) return;
    removeQuotes(word);
    std::string error;
    if (parseLevel(word, level, error)) return;
    level = DEFAULT_LEVEL;
    std::printf("settings: %s; playing level %s\n", error.c_str(), DEFAULT_LEVEL.name);
}

void readPercent(const char* key, const char* text, int& percent) {
    char word[SWITCH_WORD_SIZE];
    if (!copyFirstWord(text, word, SWITCH_WORD_SIZE)) return;
    removeQuotes(word);
    char* end = nullptr;
    const long value = std::strtol(word, &end, 10);
    if (end != word && *end == '\0' && value >= 0 && value <= 100)
        percent = int(value);
    else
        std::printf("%s is 0 to 100, not %s\n", key, word);
}

// Reads one line, keeping at most READ_SIZE - 1 of its characters; the rest of a
// longer line is dropped so that it is not taken for a line of its own.
bool readLine(FILE* f, char* buf) {
    int n = 0;
    int ch = EOF;
    while ((ch = std::fgetc(f)) != EOF) {
        if (n < READ_SIZE - 1) buf[n++] = char(ch);
        if (ch == '\n') break;
    }
    buf[n] = '\0';
    return n > 0 || ch != EOF;
}

}  // namespace

void removeQuotes(char* s) {
    const size_t len = std::strlen(s);
    if (len >= 2 && s[0] == '"' && s[len - 1] == '"') {
        std::memmove(s, s + 1, len - 2);
        s[len - 2] = '\0';
    }
}

void readSettingsFile(const char* path, Settings& settings) {
    FILE* f = std::fopen(path, "r");
    if (!f) {
        std::printf("no settings file\n");
        return;
    }
    const std::vector<SettingKey> keys = keyTable(settings);
    char line[READ_SIZE];
    while (readLine(f, line)) {
        const SettingKey* k = keyOfLine(keys, line);
        if (!k) continue;
        const char* text = line + std::strlen(k->key);
        if (k->flag) {
            readSwitch(k->key, text, *k->flag);
            continue;
        }
        if (k->level) {
            readLevel(text, *k->level);
            continue;
        }
        if (k->percent) {
            readPercent(k->key, text, *k->percent);
            continue;
        }
        if (k->wholeLine) {
            copyRestOfLine(text, k->value, k->size);
            removeQuotes(k->value);
            continue;
        }
        if (k->value == settings.fontFile) std::printf("got fontfile\n");
        if (copyFirstWord(text, k->value, k->size)) removeQuotes(k->value);
    }
    std::printf("fpDir:%s\n", settings.fpDir);
    std::fclose(f);
}

bool settingsFileUsable(const char* path, std::string& error) {
    if (access(path, F_OK) != 0) return true;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        error = std::string(path) + ": cannot read the settings: " + std::strerror(errno);
        return false;
    }
    char buf[4096];
    size_t n = 0;
    bool text = true;
    while (text && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text = std::memchr(buf, '\0', n) == nullptr;
    // A folder opens but cannot be read.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) error = std::string(path) + ": cannot read the settings";
    else if (!text) error = std::string(path) + ": not a settings file (it is not text)";
    return !failed && text;
}

bool writeSettingsFile(const char* path, const Settings& settings, std::string& error) {
    Settings values = settings;
    const std::vector<SettingKey> keys = keyTable(values);
    std::vector<bool> written(keys.size(), false);
    std::string out;
    std::string reason;
    if (FILE* old = settingsFileUsable(path, reason) ? std::fopen(path, "r") : nullptr) {
        char line[READ_SIZE];
        while (readLine(old, line)) {
            const SettingKey* k = keyOfLine(keys, line);
            if (!k) {
                out += line;
                if (out.back() != '\n') out += '\n';
                continue;
            }
            out += keyLine(*k);
            written[size_t(k - keys.data())] = true;
        }
        std::fclose(old);
    }
    // An engine the player never set stays out of the file.
    for (size_t i = 0; i < keys.size(); ++i)
        if (!written[i] && !(keys[i].wholeLine && keys[i].value[0] == '\0')) out += keyLine(keys[i]);

    const std::string temporary = std::string(path) + ".new";
    FILE* f = std::fopen(temporary.c_str(), "w");
    bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
    ok = f && std::fflush(f) == 0 && fsync(fileno(f)) == 0 && ok;
    const int writeErrno = errno;
    if (f && std::fclose(f) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), path) == 0) return true;
    error = std::string(path) + ": cannot save the settings: " + std::strerror(ok ? errno : writeErrno);
    std::remove(temporary.c_str());
    return false;
}
