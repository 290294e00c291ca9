/*
 * Builds the options panel: it creates the controls, stacks them in nested boxes and sets the
 * panel's place. The order in the boxes decides where a control appears, the order of the add
 * calls which one is drawn and asked for events first.
 */
#include "widgets/options_widget.h"

#include "widgets/layout.h"
#include "widgets/nbutton.h"
#include "widgets/nstatic.h"
#include "widgets/panel_style.h"

namespace {

// Centred in the head-up frame.
constexpr float PANEL_X = -0.3f, PANEL_Y = -0.25f, PANEL_W = 0.6f, PANEL_H = 0.5f;

}  // namespace

OptionsWidget::OptionsWidget() : NWidget(nullptr, "No Name", 0, 0, 0, 0) {
    stylePanel(this, "Options");
    VBoxLayoutManager* rows = new VBoxLayoutManager();
    HBoxLayoutManager* buttons = new HBoxLayoutManager();

    // Created without a parent, so none of them joins the children before the loop below adds it;
    // otherwise it would be listed, and later deleted, twice.
    labels = new NCheckButton(nullptr, "labels");
    shadows = new NCheckButton(nullptr, "shadows");
    nameLabel = new NStatic(nullptr, "Name:", 0);
    rules = new NButton(nullptr, "Rules: classic");
    serve = new NButton(nullptr, "serve");
    connect = new NButton(nullptr, "connect");

    buttons->add(static_cast<Layoutable*>(serve), 0, 1);
    buttons->add(static_cast<Layoutable*>(connect), 0, 1);
    // A vertical box stacks upward: the buttons end up at the bottom.
    rows->add(buttons, 0, 1);
    rows->add(static_cast<Layoutable*>(nameLabel), 0, 1);
    rows->add(static_cast<Layoutable*>(shadows), 0, 1);
    rows->add(static_cast<Layoutable*>(labels), 0, 1);
    rows->add(static_cast<Layoutable*>(rules), 0, 1);

    for (NWidget* child : {static_cast<NWidget*>(labels), static_cast<NWidget*>(shadows),
                           static_cast<NWidget*>(nameLabel), static_cast<NWidget*>(rules),
                           static_cast<NWidget*>(connect),
                           static_cast<NWidget*>(serve)})
        add(child);

    // This lays everything out at size zero first; the layout call after it gives the panel its
    // real rectangle.
    setLayoutManager(rows);
    layout(PANEL_X, PANEL_Y, PANEL_W, PANEL_H);
}
