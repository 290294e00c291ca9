/*
 * Holds one set of game-window panels in global pointers and passes placement, drawing and pointer
 * events on to them. The pointers defined here are null until buildPanels and again after
 * deletePanels, and the functions that place, draw or route events skip a null panel. placePanels
 * stores the frame's half sizes, which showChatText later relies on to resize the chat box. The
 * order of drawing and the order of offering pointer events depend on each other, so change them
 * together.
 */
#include "widgets/game_panels.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "math/timestamp.h"
#include "widgets/game_buttons.h"
#include "widgets/layout.h"
#include "widgets/level_chooser.h"
#include "widgets/move_list.h"
#include "widgets/nstatic.h"
#include "widgets/ntextbox.h"
#include "widgets/options_widget.h"
#include "widgets/panel_style.h"
#include "widgets/promotion_chooser.h"
#include "widgets/question_widget.h"
#include "widgets/result_banner.h"
#include "widgets/view_options.h"

TextWidget* textWidget = nullptr;
OptionsWidget* optionsWidget = nullptr;
ViewOptions* viewOptions = nullptr;
GameButtons* gameButtons = nullptr;
LevelChooser* levelChooser = nullptr;
MoveList* moveList = nullptr;
ResultBanner* resultBanner = nullptr;
QuestionWidget* questionWidget = nullptr;

namespace {

constexpr double MIN_SHOW_SECONDS = 2.0;
// Long texts stay longer: up to 40 characters get the 2 second minimum, and 100 get 100 * 0.05 = 5
// seconds.
constexpr double SECONDS_PER_CHAR = 0.05;

// The head-up frame's half sizes, set by placePanels.
float extentX = 1, extentY = 1;

// The chat box along the bottom, 0.1 in from the edges; taller while it shows a text.
void placeChatBox(float height) {
    // The top edge stays at -extentY + 0.5 whatever the height, since the bottom rises by what the
    // height loses. With extentY 1, height 0.4 spans -0.9 to -0.5 and height 0.3 spans -0.8 to
    // -0.5.
    textWidget->layout(-extentX + 0.1f, -extentY + 0.1f + (0.4f - height), 2 * extentX - 0.2f, height);
}

}  // namespace

TextWidget* makeChatBox() {
    TextWidget* chat = new TextWidget(nullptr);
    stylePanel(chat, "chat");
    VBoxLayoutManager* box = new VBoxLayoutManager();
    chat->textBox = new NTextBox(chat);
    box->add(static_cast<Layoutable*>(chat->textBox), 0, 1);
    chat->setLayoutManager(box);
    chat->textBox->append("hello");
    // Same rectangle as placeChatBox(0.4f) gives for a 1 x 1 frame; the layout manager must be set
    // before this call for it to place the text box.
    chat->layout(-0.9f, -0.9f, 1.8f, 0.4f);
    return chat;
}

// Overwrites the pointers without deleting what they held, so deletePanels has to run before a
// second build. userName must not be null, as it is appended to a std::string.
void buildPanels(const char* userName) {
    textWidget = makeChatBox();
    optionsWidget = new OptionsWidget();
    const std::string line = std::string("Name:") + userName;
    optionsWidget->nameLabel->setText(line.c_str());
    gameButtons = new GameButtons();
    levelChooser = new LevelChooser();
    viewOptions = new ViewOptions();
    moveList = new MoveList();
    resultBanner = new ResultBanner();
    questionWidget = new QuestionWidget();
    promotionChooser = new PromotionChooser();
}

void placePanels(float x, float y) {
    extentX = x;
    extentY = y;
    // Keeps whichever of the two heights the box has now; 0.35 lies midway, so float rounding
    // cannot pick the wrong one.
    if (textWidget) placeChatBox(textWidget->height < 0.35f ? 0.3f : 0.4f);
    if (moveList) moveList->place(extentX, extentY);
    if (resultBanner) resultBanner->place(extentX, extentY);
}

void deletePanels() {
    delete textWidget;
    delete optionsWidget;
    delete gameButtons;
    delete levelChooser;
    delete viewOptions;
    delete moveList;
    delete resultBanner;
    delete questionWidget;
    delete promotionChooser;
    // Nulling the pointers makes later draw and event calls skip the panels, and lets deletePanels
    // run twice without harm.
    promotionChooser = nullptr;
    textWidget = nullptr;
    optionsWidget = nullptr;
    gameButtons = nullptr;
    levelChooser = nullptr;
    viewOptions = nullptr;
    moveList = nullptr;
    resultBanner = nullptr;
    questionWidget = nullptr;
}

void showChatText(const char* text) {
    if (!textWidget) return;
    textWidget->textBox->clear();
    // strlen counts bytes, so a character encoded in several bytes adds more than 0.05 seconds.
    textWidget->duration = std::max(MIN_SHOW_SECONDS, SECONDS_PER_CHAR * double(std::strlen(text)));
    textWidget->start = getTimeStamp();
    placeChatBox(0.3f);
    textWidget->textBox->append(text);
}

void drawPanels(int drawOptions, int drawMoves) {
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // Lets a later fragment at equal depth pass the depth test, so text and panels in one plane
    // show over what was drawn there before.
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // With an identity modelview, widget coordinates are head-up coordinates directly.
    glLoadIdentity();
    if (textWidget) textWidget->draw();
    if (drawMoves && moveList) moveList->draw();
    if (resultBanner) resultBanner->draw();
    if (questionWidget) questionWidget->draw();
    if (promotionChooser) promotionChooser->draw();
    if (drawOptions && optionsWidget) optionsWidget->draw();
    if (drawOptions && gameButtons) gameButtons->draw();
    if (drawOptions && levelChooser) levelChooser->draw();
    if (drawOptions && viewOptions) viewOptions->draw();
    // Selects the modelview stack again so that the pop matches the push above, even if a panel
    // changed the matrix mode.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // The depth function is not among the pushed attribute groups, so it is set back by hand, to
    // GL's default rather than to a saved value.
    glDepthFunc(GL_LESS);
    glPopAttrib();
}

// Asks the panel groups in reverse drawing order, so where panels overlap the one on top gets the
// event first. The first nonzero answer ends the search.
int gamePanelsMouse(int drawOptions, int drawMoves, int button, int pressed, float x, float y) {
    if (drawOptions && gameButtons && gameButtons->mouse(button, pressed, x, y)) return 1;
    if (drawOptions && levelChooser && levelChooser->mouse(button, pressed, x, y)) return 1;
    if (drawOptions && viewOptions && viewOptions->mouse(button, pressed, x, y)) return 1;
    if (promotionChooser && promotionChooser->mouse(button, pressed, x, y)) return 1;
    if (questionWidget && questionWidget->mouse(button, pressed, x, y)) return 1;
    if (resultBanner && resultBanner->mouse(button, pressed, x, y)) return 1;
    return drawMoves && moveList && moveList->mouse(button, pressed, x, y);
}

int gamePanelsMotion(int drawOptions, int button, int held, float x, float y) {
    if (drawOptions && gameButtons && gameButtons->motion(button, held, x, y)) return 1;
    if (drawOptions && levelChooser && levelChooser->motion(button, held, x, y)) return 1;
    if (promotionChooser && promotionChooser->motion(button, held, x, y)) return 1;
    if (questionWidget && questionWidget->motion(button, held, x, y)) return 1;
    return resultBanner && resultBanner->motion(button, held, x, y);
}
