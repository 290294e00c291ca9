#include "window/options_actions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "window/gl_resources.h"
#include "window/pieceset.h"
#include "theme/theme.h"
#include "game/handlers.h"
#include "game/hosting.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/visual_message.h"
#include "game/view_state.h"
#include "widgets/game_panels.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/options_widget.h"
#include "widgets/view_options.h"
#include "sound/game_sounds.h"
#include "net/port.h"
#include "net/protocol.h"

namespace {

constexpr unsigned char KEY_BACKSPACE = 8;
constexpr unsigned char KEY_ENTER = 13;
constexpr unsigned char KEY_ESCAPE = 27;
constexpr unsigned char KEY_DELETE = 127;

// The name line edits the name, or after "connect" the address to join.
enum class Editing { Nothing, Name, Address };
Editing editing = Editing::Nothing;
std::string typed;

constexpr const char* ADDRESS_PROMPT = "Connect to (host port):";

void showName() {
    if (!optionsWidget) return;
    // The underscore stands for the cursor while the line is edited.
    std::string line = "Name:" + (editing == Editing::Name ? typed + "_" : std::string(userName));
    if (editing == Editing::Address) line = ADDRESS_PROMPT + typed + "_";
    optionsWidget->nameLabel->setText(line.c_str());
}

// A game of this window's own, after the one shown: its player gets the
// networked game's handlers.
void startNetworkedGame() {
    attachGameHandlers(0);
    drawOptions = 0;
}

void serveFromPanel(NButton*, int) {
    leaveGame();
    hostGame(DEFAULT_SERVER_PORT);
    startNetworkedGame();
    if (hostedServerPort() > 0)
        postMessage(("Hosting a game on port " + std::to_string(hostedServerPort()) + ": waiting for an opponent").c_str());
}

void connectFromPanel(NButton*, int) {
    editing = Editing::Address;
    typed.clear();
    showName();
}

// "HOST", "HOST PORT" or "HOST:PORT"; the port is read by the one rule of net/port.h.
void joinTypedAddress() {
    std::string host = typed, portText;
    const size_t split = typed.find_first_of(" :");
    if (split != std::string::npos) {
        host = typed.substr(0, split);
        portText = typed.substr(split + 1);
    }
    int port = DEFAULT_SERVER_PORT;
    if (host.empty()) return postMessage("No host to connect to");
    if (!portText.empty() && !parsePort(portText.c_str(), port))
        return postMessage(("Invalid port: " + portText + " (a number from 1 to 65535)").c_str());
    leaveGame();
    joinGame(host.c_str(), port);
    startNetworkedGame();
}

void switchShadows(NButton*, int value) {
    drawShadows = value;
    saveSettings();
}

void switchCoordinates(NButton*, int value) {
    drawCoordinates = value;
    saveSettings();
}

// The next theme of the list, painted at once and saved.
void nextTheme(NButton*, int) {
    const int at = int(boardTheme - THEMES);
    boardTheme = &THEMES[(at + 1) % NUM_THEMES];
    repaintPieceSet();
    showOptionFlags();
    saveSettings();
    postMessage((std::string("Theme: ") + boardTheme->name).c_str());
}

constexpr int VOLUME_STEP = 10;  // percent per click of "-" or "+"

void stepVolume(int steps) {
    volumePercent = std::clamp(volumePercent + steps * VOLUME_STEP, 0, 100);
    setSoundVolume(volumePercent);
    showOptionFlags();
    saveSettings();
}
void quieter(NButton*, int) { stepVolume(-1); }
void louder(NButton*, int) { stepVolume(1); }

// Labels are for this session only, like the l key they stay in step with.
void switchLabels(NButton*, int value) { drawLabels = value; }

void switchPerPixel(NButton*, int value) {
    perPixelLighting = value != 0;
    drawSpec = haveFP && value ? 1 : 0;
    saveSettings();
}

// The rules of the games hosted from now on (the game shown keeps its own).
void switchRules(NButton*, int) {
    hostedRules = hostedRules == RuleSet::Standard ? RuleSet::Classic : RuleSet::Standard;
    showOptionFlags();
    saveSettings();
    postMessage((std::string("Games hosted from now on: ") + ruleSetName(hostedRules) + " rules").c_str());
}

}  // namespace

void connectOptionsPanel() {
    if (optionsWidget) optionsWidget->rules->callback = switchRules;
    if (optionsWidget) optionsWidget->shadows->callback = switchShadows;
    if (optionsWidget) optionsWidget->labels->callback = switchLabels;
    if (viewOptions) viewOptions->coordinates->callback = switchCoordinates;
    if (viewOptions) viewOptions->theme->callback = nextTheme;
    if (viewOptions) viewOptions->quieter->callback = quieter;
    if (viewOptions) viewOptions->louder->callback = louder;
    if (optionsWidget) optionsWidget->serve->callback = serveFromPanel;
    if (optionsWidget) optionsWidget->connect->callback = connectFromPanel;
    if (viewOptions) viewOptions->perPixel->callback = switchPerPixel;
    showOptionFlags();
}

void showOptionFlags() {
    const std::string rulesCaption = std::string("Rules: ") + ruleSetName(hostedRules);
    if (optionsWidget && rulesCaption != optionsWidget->rules->label->text) {
        optionsWidget->rules->label->setText(rulesCaption.c_str());
        optionsWidget->layout(optionsWidget->x, optionsWidget->y, optionsWidget->width, optionsWidget->height);
    }
    if (optionsWidget) optionsWidget->shadows->value = drawShadows ? 1 : 0;
    if (optionsWidget) optionsWidget->labels->value = drawLabels ? 1 : 0;
    if (viewOptions) viewOptions->coordinates->value = drawCoordinates ? 1 : 0;
    if (viewOptions && viewOptions->volume->text != "Volume " + std::to_string(volumePercent))
        viewOptions->showVolume(volumePercent);
    const std::string themeCaption = std::string("Theme: ") + boardTheme->name;
    if (viewOptions && themeCaption != viewOptions->theme->label->text) {
        viewOptions->theme->label->setText(themeCaption.c_str());
        viewOptions->layout(viewOptions->x, viewOptions->y, viewOptions->width, viewOptions->height);
    }
    if (viewOptions) viewOptions->perPixel->value = drawSpec ? 1 : 0;
}

bool nameLineClicked(float x, float y) {
    if (!optionsWidget || editing != Editing::Nothing) return false;
    // The name line's rectangle is in the panel's frame.
    if (!optionsWidget->nameLabel->hit(x - optionsWidget->x, y - optionsWidget->y)) return false;
    editing = Editing::Name;
    typed = userName;
    showName();
    return true;
}

bool editingName() { return editing != Editing::Nothing; }

void nameEditKey(unsigned char key) {
    if (editing == Editing::Nothing) return;
    if (key == KEY_ENTER || key == KEY_ESCAPE) {
        const Editing edited = editing;
        editing = Editing::Nothing;
        showName();
        if (key == KEY_ENTER && edited == Editing::Address) return joinTypedAddress();
        const bool keep = key == KEY_ENTER && edited == Editing::Name && !typed.empty() && typed != userName;
        if (!keep) return;
        std::snprintf(userName, USER_NAME_SIZE, "%s", typed.c_str());
        showName();
        saveSettings();
        // The server took the old name when this window joined.
        if (clients[0].joined && !localGame) postMessage("Name saved: it is used from the next game this window joins");
        return;
    }
    const bool address = editing == Editing::Address;
    if (key == KEY_BACKSPACE || key == KEY_DELETE) {
        if (!typed.empty()) typed.pop_back();
    } else if ((key > ' ' || (address && key == ' ')) && key < KEY_DELETE && typed.size() < size_t(USER_NAME_SIZE - 1)) {
        // A name is one word, as the settings file keeps it; an address may hold a blank before its port.
        typed += char(key);
    }
    showName();
}
