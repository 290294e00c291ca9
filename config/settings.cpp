#include "config/settings.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int READ_SIZE = 1023;  // one read takes at most 1022 characters and the terminator

// A key with a text value, or with a switch (flag set) whose value is "on" or "off".
struct SettingKey {
    const char* key;
    char* value;
    int size;
    bool* flag;
};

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

constexpr const char* LEVEL_KEY = "level";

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
    const SettingKey keys[] = {
        {"modelDir", settings.modelDir, Settings::PATH_SIZE, nullptr},
        {"fontFile", settings.fontFile, Settings::PATH_SIZE, nullptr},
        {"name", settings.userName, Settings::NAME_SIZE, nullptr},
        {"fpDir", settings.fpDir, Settings::PATH_SIZE, nullptr},
        {"drawRules", nullptr, 0, &settings.automaticDraws},
    };
    char line[READ_SIZE];
    while (readLine(f, line)) {
        if (std::strncmp(line, LEVEL_KEY, std::strlen(LEVEL_KEY)) == 0) {
            readLevel(line + std::strlen(LEVEL_KEY), settings.level);
            continue;
        }
        for (const SettingKey& k : keys) {
            const size_t keyLen = std::strlen(k.key);
            if (std::strncmp(line, k.key, keyLen) != 0) continue;
            if (k.flag) {
                readSwitch(k.key, line + keyLen, *k.flag);
                break;
            }
            if (k.value == settings.fontFile) std::printf("got fontfile\n");
            if (copyFirstWord(line + keyLen, k.value, k.size)) removeQuotes(k.value);
            break;
        }
    }
    std::printf("fpDir:%s\n", settings.fpDir);
    std::fclose(f);
}
