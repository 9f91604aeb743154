/*
 * Fills two otherwise empty palettes with text brushes, one fixed to red and one copied from a
 * given dialog palette.
 */
#include "OxTextPalettes.h"

namespace {

const QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

} // namespace

QPalette OxTextPalettes::Warning()
{
    QPalette palette;
    for (QPalette::ColorGroup group : kGroups) {
        palette.setBrush(group, QPalette::Text, QBrush(Qt::red, Qt::SolidPattern));
        palette.setBrush(group, QPalette::WindowText, QBrush(Qt::red, Qt::SolidPattern));
    }
    return palette;
}

QPalette OxTextPalettes::Normal(const QPalette& dialogPalette)
{
    // Starting from an empty palette instead of a copy leaves the other roles unset, so they still
    // follow the widget's surroundings.
    QPalette palette;
    for (QPalette::ColorGroup group : kGroups) {
        palette.setBrush(group, QPalette::Text, dialogPalette.brush(group, QPalette::Text));
        palette.setBrush(group, QPalette::WindowText, dialogPalette.brush(group, QPalette::WindowText));
    }
    return palette;
}
