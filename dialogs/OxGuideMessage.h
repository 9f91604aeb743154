// OxGuideMessage: one pop-up guide of the guided tour, as the guide list
// holds it. The texts are rich-text fragments with their placeholders
// already filled; the guide window wraps them in its own HTML body.
#pragma once

#include <QString>

namespace OxGuideMessages {

// The look of a guide: a normal guide has a stop and a next button on a
// green body, the welcome guide one close button on a cyan body.
enum OxGuideType { OxGuideNormal = 0, OxGuideWelcome = 1 };

} // namespace OxGuideMessages

struct OxGuideMessage
{
    QString id;    // lower case with underscores, e.g. "play_sel"
    OxGuideMessages::OxGuideType type;
    QString title; // plain text
    QString text;  // rich text
    QString more;  // rich text unfolded by the "#more" link; usually empty
};
