#include "ui/texts/StatusText.h"

#include <QLabel>
#include <QRegularExpression>

QString StyleWithColour(const QString &style, const char *colour)
{
    // "color" as a property of its own: not the end of "border-color" or
    // "selection-color".
    static const QRegularExpression kColour(QStringLiteral("(?<![-\\w])color\\s*:[^;]*;?"));
    QString result = style;
    result.remove(kColour);
    return result + QStringLiteral("color: ") + QLatin1String(colour) + QLatin1Char(';');
}

void ShowStatusText(QLabel *label, const QString &text, bool ok)
{
    if (!label)
        return;
    const QString style = StyleWithColour(label->styleSheet(), ok ? kStatusSuccessColour : kStatusFailureColour);
    // Setting an equal sheet would still restyle the label.
    if (style != label->styleSheet())
        label->setStyleSheet(style);
    label->setText(text);
}
