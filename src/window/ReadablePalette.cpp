#include "window/ReadablePalette.h"

#include "paint/Contrast.h"

namespace
{

// How far disabled text moves from active text towards its background, at
// most: enough to be seen as dimmer, little enough to read.
constexpr double DisabledTextFade = 0.3;
// How far the frame colours of a disabled control move towards the window.
constexpr double DisabledFrameFade = 0.5;
// How far the status panel's colour moves from the window towards its text.
constexpr double StatusPanelShade = 0.063;

struct TextOnBackground {
    QPalette::ColorRole Text;
    QPalette::ColorRole Background;
};

constexpr TextOnBackground TextRoles[] = {
    {QPalette::WindowText, QPalette::Window},
    {QPalette::Text, QPalette::Base},
    {QPalette::ButtonText, QPalette::Button},
    {QPalette::PlaceholderText, QPalette::Base},
};

} // namespace

QPalette ReadableDisabledPalette(const QPalette& palette)
{
    QPalette result = palette;
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // Disabled fields and buttons lie flat on the window.
    result.setColor(QPalette::Disabled, QPalette::Window, window);
    result.setColor(QPalette::Disabled, QPalette::Base, window);
    result.setColor(QPalette::Disabled, QPalette::Button, window);
    for (QPalette::ColorRole frame :
         {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        result.setColor(QPalette::Disabled, frame,
                        Mix(palette.color(QPalette::Active, frame), window, DisabledFrameFade).toRgb());
    for (const TextOnBackground& role : TextRoles) {
        const QColor background = result.color(QPalette::Disabled, role.Background);
        const QColor faded = Mix(palette.color(QPalette::Active, role.Text), background, DisabledTextFade).toRgb();
        result.setColor(QPalette::Disabled, role.Text, ReadableOn(faded, background));
    }
    return result;
}

QPalette StatusPanelPalette(const QPalette& window, QPalette panel)
{
    const QColor text = window.color(QPalette::Active, QPalette::WindowText);
    // The style's light grey window (#EFEFEF) gives the panel's own #E0E0E0.
    const QColor mixed = Mix(window.color(QPalette::Active, QPalette::Window), text, StatusPanelShade);
    const QColor shade(mixed.red(), mixed.green(), mixed.blue());
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        panel.setColor(group, QPalette::Window, shade);
        panel.setColor(group, QPalette::WindowText, text);
    }
    return panel;
}

QColor VerifyMarkColour(const QColor& base)
{
    return ReadableOn(QColor(255, 0, 0), base);
}
