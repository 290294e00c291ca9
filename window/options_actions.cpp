#include "window/options_actions.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "window/gl_resources.h"
#include "game/session.h"
#include "game/settings.h"
#include "game/visual_message.h"
#include "game/view_state.h"
#include "widgets/game_panels.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/options_widget.h"
#include "widgets/view_options.h"

namespace {

constexpr unsigned char KEY_BACKSPACE = 8;
constexpr unsigned char KEY_ENTER = 13;
constexpr unsigned char KEY_ESCAPE = 27;
constexpr unsigned char KEY_DELETE = 127;

bool editing = false;
std::string typedName;

void showName() {
    if (!optionsWidget) return;
    // The underscore stands for the cursor while the name is edited.
    const std::string line = "Name:" + (editing ? typedName + "_" : std::string(userName));
    optionsWidget->nameLabel->setText(line.c_str());
}

void switchShadows(NButton*, int value) {
    drawShadows = value;
    saveSettings();
}

// Labels are for this session only, like the l key they stay in step with.
void switchLabels(NButton*, int value) { drawLabels = value; }

void switchPerPixel(NButton*, int value) {
    perPixelLighting = value != 0;
    drawSpec = haveFP && value ? 1 : 0;
    saveSettings();
}

}  // namespace

void connectOptionsPanel() {
    if (optionsWidget) optionsWidget->shadows->callback = switchShadows;
    if (optionsWidget) optionsWidget->labels->callback = switchLabels;
    if (viewOptions) viewOptions->perPixel->callback = switchPerPixel;
    showOptionFlags();
}

void showOptionFlags() {
    if (optionsWidget) optionsWidget->shadows->value = drawShadows ? 1 : 0;
    if (optionsWidget) optionsWidget->labels->value = drawLabels ? 1 : 0;
    if (viewOptions) viewOptions->perPixel->value = drawSpec ? 1 : 0;
}

bool nameLineClicked(float x, float y) {
    if (!optionsWidget || editing) return false;
    // The name line's rectangle is in the panel's frame.
    if (!optionsWidget->nameLabel->hit(x - optionsWidget->x, y - optionsWidget->y)) return false;
    editing = true;
    typedName = userName;
    showName();
    return true;
}

bool editingName() { return editing; }

void nameEditKey(unsigned char key) {
    if (!editing) return;
    if (key == KEY_ENTER || key == KEY_ESCAPE) {
        editing = false;
        const bool keep = key == KEY_ENTER && !typedName.empty() && typedName != userName;
        if (keep) std::snprintf(userName, USER_NAME_SIZE, "%s", typedName.c_str());
        showName();
        if (keep) saveSettings();
        // The server took the old name when this window joined.
        if (keep && clients[0].joined && !localGame)
            postMessage("Name saved: it is used from the next game this window joins");
        return;
    }
    if (key == KEY_BACKSPACE || key == KEY_DELETE) {
        if (!typedName.empty()) typedName.pop_back();
    } else if (key > ' ' && key < KEY_DELETE && typedName.size() < size_t(USER_NAME_SIZE - 1)) {
        // One word, as the settings file keeps it.
        typedName += char(key);
    }
    showName();
}
