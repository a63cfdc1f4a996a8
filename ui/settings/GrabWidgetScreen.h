#pragma once
// The enlarged view of a user-mode preview's snapshot. The snapshot comes in
// memory, so nothing is written to disk and nothing is left behind; the
// window deletes itself when closed.

#include <QPixmap>
#include <QWidget>

namespace Ui {
class GrabWidgetScreen;
}

class GrabWidgetScreen : public QWidget
{
    Q_OBJECT

public:
    // Shows picture scaled into the 1376 x 768 label, aspect ratio kept.
    explicit GrabWidgetScreen(const QPixmap &picture, QWidget *parent = nullptr);
    ~GrabWidgetScreen() override;

    Ui::GrabWidgetScreen *form() const { return ui; }

private:
    Ui::GrabWidgetScreen *ui;
};
