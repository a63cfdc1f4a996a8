#pragma once
// The status lines of the windows show the outcome of what the operator did:
// a success in blue, a failure in red. The colour is decided here, from the
// outcome, and replaces only the colour of the line's own style sheet (its
// border, font and size stay as the form gives them).

#include <QString>

class QLabel;

inline constexpr char kStatusSuccessColour[] = "#1175D9";
inline constexpr char kStatusFailureColour[] = "#ff5038";

// Puts text into the status line and colours it blue when ok, red otherwise.
void ShowStatusText(QLabel *label, const QString &text, bool ok);

// The style sheet with its colour declaration (not border-color and the like)
// replaced by "color: <colour>;".
QString StyleWithColour(const QString &style, const char *colour);
