#include "widgets/game_panels.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "math/timestamp.h"
#include "widgets/layout.h"
#include "widgets/nborder.h"
#include "widgets/nstatic.h"
#include "widgets/ntextbox.h"
#include "widgets/options_widget.h"

TextWidget* textWidget = nullptr;
OptionsWidget* optionsWidget = nullptr;

namespace {

constexpr float CHAT_MARGIN = 1.0f / 240;
constexpr float CHAT_COLOR[4] = {0.3f, 0.3f, 0.5f, 0.4f};
constexpr double MIN_SHOW_SECONDS = 2.0;
constexpr double SECONDS_PER_CHAR = 0.05;

}  // namespace

TextWidget* makeChatBox() {
    TextWidget* chat = new TextWidget(nullptr);
    for (int i = 0; i < 4; ++i) chat->color[i] = CHAT_COLOR[i];
    new NBorder("chat", chat, CHAT_MARGIN, ALIGN_CENTER);
    VBoxLayoutManager* box = new VBoxLayoutManager();
    chat->textBox = new NTextBox(chat);
    box->add(static_cast<Layoutable*>(chat->textBox), 0, 1);
    chat->setLayoutManager(box);
    chat->textBox->append("hello");
    chat->layout(-0.9f, -0.9f, 1.8f, 0.4f);
    return chat;
}

void buildPanels(const char* userName) {
    textWidget = makeChatBox();
    optionsWidget = new OptionsWidget();
    const std::string line = std::string("Name:") + userName;
    optionsWidget->nameLabel->setText(line.c_str());
}

void showChatText(const char* text) {
    if (!textWidget) return;
    textWidget->textBox->clear();
    textWidget->duration = std::max(MIN_SHOW_SECONDS, SECONDS_PER_CHAR * double(std::strlen(text)));
    textWidget->start = getTimeStamp();
    textWidget->layout(-0.9f, -0.8f, 1.8f, 0.3f);
    textWidget->textBox->append(text);
}

void drawPanels(int drawOptions) {
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    if (textWidget) textWidget->draw();
    if (drawOptions && optionsWidget) optionsWidget->draw();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glDepthFunc(GL_LESS);
    glPopAttrib();
}
