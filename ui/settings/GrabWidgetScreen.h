#pragma once
// The enlarged view of a user-mode preview's snapshot. The snapshot comes in
// memory, so nothing is written to disk and nothing is left behind; the
// window deletes itself when closed. It is 1376 x 768 where the screen has
// the room and smaller where not (a 1366 x 768 laptop): the picture is
// scaled into whatever the window has, aspect ratio kept.

#include <QPixmap>
#include <QWidget>

namespace Ui {
class GrabWidgetScreen;
}

class GrabWidgetScreen : public QWidget
{
    Q_OBJECT

public:
    // Shows picture scaled into the view, the view fitted to the screen the
    // active window is on.
    explicit GrabWidgetScreen(const QPixmap &picture, QWidget *parent = nullptr);
    ~GrabWidgetScreen() override;

    // Sizes the view for a screen whose room for windows is area (its title
    // bar included) and scales the picture into it anew.
    void fitInto(const QRect &area);

    Ui::GrabWidgetScreen *form() const { return ui; }

private:
    Ui::GrabWidgetScreen *ui;
    QPixmap m_picture;
    // The view's size on a screen with room for it: the form's.
    QSize m_fullSize;
};
